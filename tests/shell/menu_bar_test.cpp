// The menu bar as the user sees it, the Solve/Stop entry, the About box and the Help links.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "shell/about_box.hpp"
#include "shell/help_links.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

class MenuBar : public WindowTest {
 protected:
  // One line per entry: path of cascade labels, kind, label, accelerator, state, and for a
  // radio item its variable and value. The GenAI menu's content belongs to model discovery.
  void dump(const std::string& menu, const std::string& prefix, std::vector<std::string>& out) {
    // An empty menu reports "none" as its last index, which stoi cannot parse, so it returns
    // before the loop.
    std::string last = ip().call({menu, "index", "end"});
    if (last == "none") return;
    for (int i = 0; i <= std::stoi(last); ++i) {
      std::string type = ip().call({menu, "type", i});
      // Tearoff entries are skipped, so the dump is the same whether or not menus were built with
      // one.
      if (type == "tearoff") continue;
      if (type == "separator") {
        out.push_back(prefix + "---");
        continue;
      }
      auto opt = [&](const char* name) { return ip().call({menu, "entrycget", i, name}); };
      // The GenAI entry's state follows what model discovery found.
      const bool genai = type == "cascade" && opt("-label") == "GenAI";
      // The GenAI line leaves out its state and its submenu is not walked, so the expected list
      // holds just "cascade GenAI []".
      std::string line = prefix + type + " " + opt("-label") + " [" + opt("-accelerator") + "]" +
                         (genai ? "" : " " + opt("-state"));
      if (type == "radiobutton")
        line += " " + variable_role(opt("-variable")) + "=" + opt("-value");
      if (type == "command" || type == "radiobutton")
        line += opt("-command").empty() ? " (no command)" : "";
      out.push_back(line);
      // The recursion adds the cascade label and " > " to the prefix, giving lines like "Solve >
      // Solver > radiobutton Gurobi [] normal solver=gurobi".
      if (type == "cascade" && !genai) dump(opt("-menu"), prefix + opt("-label") + " > ", out);
    }
  }
  // Maps a Tk variable name back to the window field that owns it, so the expected list does not
  // depend on generated variable names; an unknown name is kept as it stands.
  std::string variable_role(const std::string& name) {
    if (name == win().solver.name()) return "solver";
    if (name == win().font_size_var.name()) return "font_size_var";
    if (name == win().theme_var.name()) return "theme_var";
    return name;
  }
  std::string run_entry(const std::string& option) {
    // The option of the Solve/Stop entry, or "(none)" when the lookup finds no entry, so a lost
    // entry fails the comparison instead of querying a wrong index.
    auto index = win()._find_run_stop_menu_index();
    return index ? win().run_menu.call({"entrycget", *index, option}) : "(none)";
  }
};

TEST_F(MenuBar, EntriesLabelsAcceleratorsAndVariablesAreAsBuilt) {
  // The menubar must be the one attached to the root window, not only built.
  EXPECT_EQ(ip().call({".", "cget", "-menu"}), win().menubar.path());
  std::vector<std::string> got;
  dump(win().menubar.path(), "", got);
  const std::vector<std::string> expected = {
      "cascade File [] normal",
      "File > command New Model [Ctrl+N] normal",
      "File > command New Session [] normal",
      "File > ---",
      "File > command Open Model... [] normal",
      "File > command Open Data... [] normal",
      "File > ---",
      "File > command Save [Ctrl+S] normal",
      "File > command Save As... [] normal",
      "File > command Export model... [] normal",
      "File > ---",
      "File > command Exit [] normal",
      "cascade Edit [] normal",
      "Edit > command Undo [Ctrl+Z] normal",
      "Edit > command Redo [Shift+Ctrl+Z] normal",
      "Edit > ---",
      "Edit > command Find... [Ctrl+F] normal",
      "Edit > command Replace... [] normal",
      "cascade Solve [] normal",
      "Solve > command Solve Model [Ctrl+R] normal",
      "Solve > cascade Solver [] normal",
      "Solve > Solver > radiobutton Gurobi [] normal solver=gurobi",
      "Solve > Solver > radiobutton Scipy (HiGHS) [] normal solver=scipy",
      "cascade GenAI []",
      "cascade Settings [] normal",
      "Settings > cascade Font Size [] normal",
      "Settings > Font Size > radiobutton Small (10) [] normal font_size_var=10",
      "Settings > Font Size > radiobutton Medium (12) [] normal font_size_var=12",
      "Settings > Font Size > radiobutton Large (14) [] normal font_size_var=14",
      "Settings > Font Size > radiobutton Extra Large (16) [] normal font_size_var=16",
      "Settings > cascade Theme [] normal",
      "Settings > Theme > radiobutton Light (Flatly) [] normal theme_var=flatly",
      "Settings > Theme > radiobutton Dark (Darkly) [] normal theme_var=darkly",
      "cascade Help [] normal",
      "Help > command User Guide [] normal",
      "Help > command Examples [] normal",
      "Help > command GitHub [] normal",
      "Help > ---",
      "Help > command About [] normal",
  };
  EXPECT_EQ(got, expected);
  // The accelerator builder puts "Ctrl+" before a key, matching the Ctrl+ labels in the list
  // above.
  EXPECT_EQ(win()._accel("E"), "Ctrl+E");
  EXPECT_EQ(win().solver.get(), "gurobi");

  // Choosing a solver sets the variable, then refreshes the status bar.
  tk::Widget solver_menu(ip(), win().run_menu.call({"entrycget", "Solver", "-menu"}));
  // Invoking through Tk runs the radio item's command as a click does, so both the variable and
  // the status bar text get checked.
  solver_menu.call({"invoke", "Scipy (HiGHS)"});
  EXPECT_EQ(win().solver.get(), "scipy");
  EXPECT_EQ(win().status_solver_var.get(), "Solver: SciPy");
}

TEST_F(MenuBar, SolveStopEntrySwitchesByLabelBothWaysAndTwice) {
  // The idle command is saved first so the loops below can check the entry gets that same command
  // back after switching.
  const std::string idle_command = run_entry("-command");
  // Each direction is applied twice; a second call with the same state must leave label,
  // accelerator and command as the first one set them.
  for (int i = 0; i < 2; ++i) {
    win()._set_run_menu_running(true);
    EXPECT_EQ(run_entry("-label"), "Stop Model");
    EXPECT_EQ(run_entry("-accelerator"), "");
    EXPECT_NE(run_entry("-command"), idle_command);
  }
  // The entry is still at index 0 after switching, so the switch reconfigures it in place instead
  // of adding one.
  EXPECT_EQ(win()._find_run_stop_menu_index(), 0);
  for (int i = 0; i < 2; ++i) {
    win()._set_run_menu_running(false);
    EXPECT_EQ(run_entry("-label"), "Solve Model");
    EXPECT_EQ(run_entry("-accelerator"), "Ctrl+R");
    EXPECT_EQ(run_entry("-command"), idle_command);
  }

  // Found by its label, also behind an unlabelled entry; the Solver cascade is untouched.
  win().run_menu.call({"insert", 0, "separator"});
  win()._set_run_menu_running(true);
  EXPECT_EQ(win()._find_run_stop_menu_index(), 1);
  EXPECT_EQ(run_entry("-label"), "Stop Model");
  EXPECT_EQ(win().run_menu.call({"entrycget", 2, "-label"}), "Solver");

  // Without a Solve menu nothing changes and nothing is reported.
  tk::Widget built = win().run_menu;
  // An empty Widget stands for a window without a Solve menu. After the original menu is restored,
  // the entry still reads "Stop Model", so the idle switch made meanwhile touched nothing.
  win().run_menu = tk::Widget();
  EXPECT_EQ(win()._find_run_stop_menu_index(), std::nullopt);
  win()._set_run_menu_running(false);
  win().run_menu = built;
  EXPECT_EQ(run_entry("-label"), "Stop Model");
}

TEST_F(MenuBar, AboutBoxShowsVersionDescriptionAndRights) {
  tk::Widget help(ip(), win().menubar.call({"entrycget", "Help", "-menu"}));
  help.call({"invoke", "About"});
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-title"), "About Corvane");
  EXPECT_EQ(boxes[0].option("-icon"), "info");
  EXPECT_EQ(boxes[0].option("-message"), "Corvane " CORVANE_VERSION
                                         "\nA desktop IDE for optimisation models written in RIR.\n"
                                         "\u00a9 " CORVANE_YEAR " " CORVANE_RIGHTS_HOLDER);

  // Without either release fact both fall back together.
  struct Case {
    std::optional<std::string> version, year;
    std::string first, last;
  };
  const Case cases[] = {
      {"1.2.3", "2031", "Corvane 1.2.3", "\u00a9 2031 Holder"},
      {std::nullopt, "2031", "Corvane unknown", "\u00a9  Holder"},
      {"1.2.3", std::nullopt, "Corvane unknown", "\u00a9  Holder"},
  };
  for (const Case& c : cases) {
    std::string text = shell::about_text(c.version, c.year, "Holder");
    EXPECT_EQ(text.substr(0, text.find('\n')), c.first);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.last);
  }
}

// Puts a directory of stand-in programs first on PATH for the life of the object.
class PathPrefix {
 public:
  // With keep_rest false, PATH becomes the directory alone, so only its programs can be found. A
  // PATH that was unset is restored as an empty value, not unset.
  explicit PathPrefix(const std::string& dir, bool keep_rest = true) {
    const char* old = getenv("PATH");
    old_ = old ? old : "";
    std::string path = keep_rest ? dir + ":" + old_ : dir;
    setenv("PATH", path.c_str(), 1);
  }
  ~PathPrefix() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST_F(MenuBar, HelpEntriesStartTheBrowserWithTheAddressAsOneArgument) {
  std::string bin = workspace_->path("bin");
  std::string record = workspace_->path("opened");
  std::filesystem::create_directories(bin);
  corvane_test::write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" +
                                                  record + ".tmp'\nmv '" + record + ".tmp' '" +
                                                  record + "'\n");
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  PathPrefix prefix(bin);

  tk::Widget help(ip(), win().menubar.call({"entrycget", "Help", "-menu"}));
  auto opened = [&](const std::function<void()>& open) {
    std::filesystem::remove(record);
    open();
    // The opener runs as a separate process, so events are pumped until its record file exists.
    EXPECT_TRUE(pump_until([&] { return std::filesystem::exists(record); }));
    return corvane_test::read_file(record);
  };
  const std::pair<const char*, std::string> entries[] = {{"User Guide", shell::user_guide_url()},
                                                         {"Examples", shell::examples_url()},
                                                         {"GitHub", shell::PROJECT_PAGE_URL}};
  for (const auto& [label, url] : entries)
    EXPECT_EQ(opened([&, label = label] { help.call({"invoke", label}); }), "1\n" + url + "\n");

  // The address holds a space, a semicolon, two command substitutions and both quote kinds.
  // Getting it back as one argument, with neither marker file created, shows that no shell split
  // or ran it.
  const std::string awkward = "https://example.invalid/a b;touch pwned $(touch pwned2) '\"";
  EXPECT_EQ(opened([&] { win()._open_url(awkward); }), "1\n" + awkward + "\n");
  EXPECT_FALSE(std::filesystem::exists(workspace_->path("pwned")));
  EXPECT_FALSE(std::filesystem::exists(workspace_->path("pwned2")));
  // A successful open shows no dialog at all.
  EXPECT_TRUE(dialogs().calls().empty());
}

TEST_F(MenuBar, MissingOpenerIsNamedInTheErrorNotTheDocument) {
  std::string empty_bin = workspace_->path("empty-bin");
  std::filesystem::create_directories(empty_bin);
  // PATH holds only an empty directory, so no opener can be found, and the message names the
  // missing program after the address.
  PathPrefix only(empty_bin, false);
  win()._open_url("https://example.invalid/guide");
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-title"), "Open URL");
  EXPECT_EQ(boxes[0].option("-icon"), "error");
  EXPECT_EQ(boxes[0].option("-message"),
            "Failed to open URL:\nhttps://example.invalid/guide\n\nNo program to open addresses: "
            "\"xdg-open\" is not installed.");
}

TEST_F(MenuBar, OpenerThatCannotStartShowsTheErrorType) {
  std::string bin = workspace_->path("bin");
  std::filesystem::create_directories(bin);
  corvane_test::write_file(bin + "/xdg-open", "not executable");
  // Read-only for the owner: the file is found on PATH but cannot be executed, so starting it
  // fails and the message ends with the error's type name, not the missing-program text.
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_read);
  PathPrefix only(bin, false);
  win()._open_url("https://example.invalid/guide");
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-message"),
            "Failed to open URL:\nhttps://example.invalid/guide\n\nPermissionError");
}

}  // namespace
