// Every dialog window and menu in the active theme. The colours of each widget class come
// from a table tested without a window; then every toplevel and menu the window opens is
// checked after each switch, by option and in screenshots kept as test artefacts
// (build/artefacts/chrome-<window>-<theme>.xwd).
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "look/theme_table.hpp"
#include "look/window_chrome.hpp"
#include "tests/history/history_fixture.hpp"
#include "tests/support/screen_dump.hpp"

namespace {

using corvane_test::ScreenDump;

// Builds the dark chrome colours with fixed window colours #222222 and #ffffff in place of the ttk
// theme's own. Expected values then show which options come from these two arguments and which
// from the colour table.
look::ChromeColors dark() {
  return look::chrome_colors(look::theme_colors("darkly"), "#222222", "#ffffff");
}

// Toplevel, Frame and Label take the two window colours passed in. Text, Listbox and Menu take
// table roles: for example, Menu -activebackground #334155 is list_select_bg and Menu
// -disabledforeground #aab4be is sidebar_muted.
TEST(ChromeColors, EachClassicClassTakesItsColoursAndTtkClassesNone) {
  const look::ChromeColors k = dark();
  struct Case {
    const char* widget_class;
    const char* option;
    std::string value;  // "" when the class takes no options at all
  };
  for (const Case& c :
       {Case{"Toplevel", "-background", "#222222"}, Case{"Frame", "-background", "#222222"},
        Case{"Label", "-foreground", "#ffffff"}, Case{"Text", "-background", "#2b3035"},
        Case{"Text", "-insertbackground", "#e9ecef"},
        Case{"Listbox", "-selectbackground", "#334155"}, Case{"Menu", "-background", "#2b3035"},
        Case{"Menu", "-foreground", "#e9ecef"}, Case{"Menu", "-activebackground", "#334155"},
        Case{"Menu", "-disabledforeground", "#aab4be"}, Case{"TFrame", "", ""},
        Case{"TButton", "", ""}, Case{"Scrollbar", "", ""}}) {
    std::vector<look::WidgetOption> options = look::chrome_options(c.widget_class, k);
    // An empty expected value means the class must get no options at all, as for the ttk classes
    // and the classic Scrollbar.
    if (c.value.empty()) {
      EXPECT_TRUE(options.empty()) << c.widget_class;
      continue;
    }
    // If the option is missing, found stays empty and the EXPECT_EQ below fails, showing the empty
    // value. If the option repeats, the last occurrence is the one checked.
    std::string found;
    for (const auto& [option, value] : options)
      if (option == c.option) found = value;
    EXPECT_EQ(found, c.value) << c.widget_class << " " << c.option;
  }
}

// With empty window colours the table fills in. For flatly, window_bg becomes root_bg (#f8f9fa)
// and window_fg becomes #212529.
TEST(ChromeColors, WithoutTtkColoursTheTableStandsIn) {
  const look::ChromeColors k = look::chrome_colors(look::theme_colors("flatly"), "", "");
  EXPECT_EQ(k.window_bg, "#f8f9fa");
  EXPECT_EQ(k.window_fg, "#212529");
}

// Patterns use the option database spelling: the option name without its dash and in camel case,
// so -activebackground becomes activeBackground. The count check makes sure the dashed form is
// never emitted.
TEST(ChromeColors, OptionDefaultsUseTheDatabaseSpelling) {
  std::map<std::string, std::string> defaults;
  for (const auto& d : look::chrome_option_defaults(dark())) defaults[d.pattern] = d.value;
  EXPECT_EQ(defaults["*Toplevel.background"], "#222222");
  EXPECT_EQ(defaults["*Menu.activeBackground"], "#334155");
  EXPECT_EQ(defaults["*Menu.disabledForeground"], "#aab4be");
  EXPECT_EQ(defaults["*Text.insertBackground"], "#e9ecef");
  EXPECT_EQ(defaults["*Listbox.selectBackground"], "#334155");
  EXPECT_EQ(defaults.count("*Menu.-background"), 0u);
}

// Builds on the history fixture, whose helpers open sessions and their Preview and Diff windows
// for the first test.
class WindowChrome : public history_test::HistoryTest {
 protected:
  std::string theme() { return win().theme_var.get(); }
  // Reads the chrome colours of the running interpreter, together with the table entry for the
  // theme named in theme_var.
  look::ChromeColors active() {
    return look::current_chrome_colors(ip(), look::theme_colors(theme()));
  }

  // The colours a background (or a text) may have in `theme_name`: the colour table's roles
  // of that kind and the ttk theme's own. The light and dark sets share no background.
  std::set<std::string> backgrounds(const std::string& theme_name) {
    const look::ThemeColors& t = look::theme_colors(theme_name);
    // window_bg is the only entry not taken from the table; it depends on what the running ttk
    // theme reports.
    const look::ChromeColors k = active();
    return {t.root_bg,
            t.editor_bg,
            t.sidebar_bg,
            t.output_bg,
            t.paned_bg,
            t.list_select_bg,
            t.inset_border,
            t.status_bg,
            t.scrollbar_thumb_bg,
            t.scrollbar_active_bg,
            t.scrollbar_trough_bg,
            k.window_bg};
  }
  std::set<std::string> texts(const std::string& theme_name) {
    const look::ThemeColors& t = look::theme_colors(theme_name);
    return {t.editor_fg, t.caret_fg,       t.sidebar_fg,      t.sidebar_muted,
            t.status_fg, t.status_meta_fg, active().window_fg};
  }

  // A class counts as ttk when it is a "T" followed by an uppercase letter. So "TFrame" is ttk,
  // while "Text" and "Toplevel" are not.
  static bool is_ttk(const std::string& widget_class) {
    return widget_class.size() > 1 && widget_class[0] == 'T' && std::isupper(widget_class[1]);
  }

  // Every menu, and every toplevel other than the main window with its classic widgets, whose
  // colours do not belong to the active theme, as "path option value" lines. Filled diff
  // views keep the colours they were filled with and are left out.
  std::vector<std::string> off_theme() {
    std::vector<std::string> out;
    const std::set<std::string> bg = backgrounds(theme()), fg = texts(theme());
    auto check = [&](const std::string& path, const char* option, const std::set<std::string>& ok) {
      std::string value = ip().call({path, "cget", option});
      if (!ok.count(value)) out.push_back(path + " " + option + " " + value);
    };
    // Walks the widget tree from "." depth first. in_dialog stays true for every descendant once
    // any ancestor is a toplevel other than the main window.
    std::function<void(const std::string&, bool)> visit = [&](const std::string& path,
                                                              bool in_dialog) {
      for (const auto& child : items_of(ip().call_obj({"winfo", "children", path}))) {
        const std::string cls = ip().call({"winfo", "class", child});
        // A non-menu child that is its own toplevel starts a dialog. Menus are left out here
        // because the branch below checks them wherever they sit.
        bool dialog =
            in_dialog || (cls != "Menu" && ip().call({"winfo", "toplevel", child}) == child);
        // Menus are checked even under the main window. Their two text options are compared with
        // the text set, not the background set.
        if (cls == "Menu") {
          check(child, "-background", bg);
          check(child, "-activebackground", bg);
          check(child, "-foreground", fg);
          check(child, "-disabledforeground", fg);
        } else if (dialog && !is_ttk(cls) &&
                   !(cls == "Text" && look::is_filled_diff_view(ip(), child))) {
          check(child, "-background", bg);
        }
        // The recursion also descends into menus and ttk widgets, so classic widgets nested inside
        // them are still reached.
        visit(child, dialog);
      }
    };
    visit(".", false);
    return out;
  }

  // Shows `window` at the screen's top-left corner above the others and dumps it; the dump's
  // corner, where the window's own background shows, must be drawn in the theme's colour.
  void screenshot_dialog(const std::string& window, const std::string& name) {
    // Without xwd, screenshots are skipped and only the option checks run.
    if (!corvane_test::have_xwd()) return;
    ip().call({"wm", "geometry", window, "+0+0"});
    ip().call({"raise", window});
    ip().call({"update"});
    // Waits until the window is viewable; the result of pump_until is not checked. The second
    // update gives the window a chance to draw before the dump.
    pump_until([&] { return ip().call({"winfo", "viewable", window}) == "1"; });
    ip().call({"update"});
    ScreenDump dump = corvane_test::dump_window(ip().call({"winfo", "id", window}),
                                                "chrome-" + name + "-" + theme());
    ASSERT_TRUE(dump.valid()) << name;
    // Pixel (3,3) lies in the window's corner, where its own background shows.
    EXPECT_EQ(dump.pixel(3, 3), active().window_bg) << name << " in " << theme();
  }

  // Posts `menu`, dumps it and unposts it; most of it must be drawn in the menu colour.
  void screenshot_menu(const std::string& menu, const std::string& name) {
    if (!corvane_test::have_xwd()) return;
    // Posts the menu at screen position 40,40.
    ip().call({menu, "post", 40, 40});
    ip().call({"update"});
    pump_until([&] { return ip().call({"winfo", "viewable", menu}) == "1"; });
    ip().call({"update"});
    ScreenDump dump = corvane_test::dump_window(ip().call({"winfo", "id", menu}),
                                                "chrome-" + name + "-" + theme());
    // Unposts before asserting, so a failed ASSERT_TRUE does not leave the menu posted.
    ip().call({menu, "unpost"});
    ASSERT_TRUE(dump.valid()) << name;
    // Uses the dominant colour over the whole dump, so entry text and the active highlight do not
    // decide the result.
    EXPECT_EQ(dump.dominant(0, 0, dump.width(), dump.height()), active().menu_bg)
        << name << " in " << theme();
  }

  // The menu bar as the main window shows it.
  void screenshot_menubar() {
    if (!corvane_test::have_xwd()) return;
    ip().call({"wm", "geometry", ".", "1150x700+0+0"});
    ip().call({"raise", "."});
    ip().call({"update"});
    ScreenDump dump = corvane_test::dump_window("root", "chrome-menubar-" + theme());
    ASSERT_TRUE(dump.valid());
    // rooty of "." is sampled just above it, rows top-8 to top-2, which is where the dominant
    // colour must be the menu colour. For example, top 30 samples rows 22 to 28. The ASSERT_GT
    // keeps those rows on screen.
    const int top = std::stoi(ip().call({"winfo", "rooty", "."}));
    ASSERT_GT(top, 8);
    EXPECT_EQ(dump.dominant(0, top - 8, 1150, top - 2), active().menu_bg) << theme();
  }

  // Every drop-down of the menu bar and its submenus, by their labels.
  std::vector<std::pair<std::string, std::string>> menubar_menus() {
    std::vector<std::pair<std::string, std::string>> out;
    std::function<void(const std::string&, const std::string&)> add = [&](const std::string& menu,
                                                                          const std::string& name) {
      const std::string last = ip().call({menu, "index", "end"});
      // "index end" gives "none" for a menu without entries, so empty menus add nothing.
      if (last == "none") return;
      for (int i = 0; i <= std::stoi(last); ++i) {
        if (ip().call({menu, "type", i}) != "cascade") continue;
        std::string label = ip().call({menu, "entrycget", i, "-label"});
        // Non-alphanumeric characters become '_' so the label can be used in a file name; for
        // example, "Save As" becomes "Save_As".
        for (char& ch : label)
          if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        const std::string sub = ip().call({menu, "entrycget", i, "-menu"});
        // Nested names join the parent's name and the label with '-'. The parent is pushed before
        // its submenus are visited.
        out.emplace_back(sub, name.empty() ? label : name + "-" + label);
        add(sub, out.back().second);
      }
    };
    add(win().menubar.path(), "");
    return out;
  }
};

TEST_F(WindowChrome, EveryWindowAndMenuFollowsEachSwitch) {
  const auto ids = open_sessions({"Solve: a"});
  // Records a session whose model and data differ from the editor text set next, so the Preview
  // and Diff windows have content.
  win()._record_output_session_artifacts(ids[0], std::string("param n;\nx = n;"),
                                         std::string("n = 1;"));
  set_text(win().model_text, "param n;\nx = 2 * n;");
  choose(0, "Preview");
  choose(0, "Diff");
  // at(0) throws if no toplevel carries the title, which ends the test there.
  const std::string preview = toplevels_titled("Preview Session Model").at(0);
  const std::string diff = toplevels_titled("Diff Against Current Model").at(0);
  win()._set_pending_genai_revisions(Json{{"revised_model", "param m;\n"},
                                          {"revised_data", "m = 2;\n"},
                                          {"current_model", "param n;\n"},
                                          {"current_data", "n = 1;\n"}});
  ASSERT_TRUE(win()._genai_diff_preview_window.exists());
  const std::string review = win()._genai_diff_preview_window.path();
  win()._open_find_replace_dialog();
  const std::string find = win()._find_replace_dialog.path();
  ASSERT_TRUE(ip().call({"winfo", "exists", find}) == "1");
  // Takes the background of the first Text found, depth first, in the Diff window while the light
  // theme is still active.
  const std::string diff_text_bg = [&] {
    std::string bg;
    std::function<void(const std::string&)> look_in = [&](const std::string& path) {
      for (const auto& child : items_of(ip().call_obj({"winfo", "children", path}))) {
        if (ip().call({"winfo", "class", child}) == "Text" && bg.empty())
          bg = ip().call({child, "cget", "-background"});
        look_in(child);
      }
    };
    look_in(diff);
    return bg;
  }();
  EXPECT_EQ(diff_text_bg, "#ffffff");  // filled in the light theme

  // Goes dark, light, then dark again, so the check also covers a return to dark from light.
  for (const char* name : {"darkly", "flatly", "darkly"}) {
    win().set_theme(name);
    pump();
    EXPECT_EQ(off_theme(), std::vector<std::string>{}) << name;
    screenshot_dialog(preview, "preview");
    screenshot_dialog(diff, "diff");
    screenshot_dialog(review, "review");
    screenshot_dialog(find, "find");
    screenshot_menubar();
    for (const auto& [menu, label] : menubar_menus()) screenshot_menu(menu, "menu-" + label);
    screenshot_menu(win().request_context_menu.path(), "history-menu");
    screenshot_menu(win().genai_attachment_menu.path(), "composer-menu");
  }
  // The open Diff window keeps the diff colours it was filled with.
  std::string still;
  // Walks three levels under the Diff notebook and keeps the background of the last Text found.
  // After the final dark switch, it must still be #ffffff.
  for (const auto& child : items_of(ip().call_obj({"winfo", "children", diff + ".notebook"})))
    for (const auto& grand : items_of(ip().call_obj({"winfo", "children", child})))
      for (const auto& text : items_of(ip().call_obj({"winfo", "children", grand})))
        if (ip().call({"winfo", "class", text}) == "Text")
          still = ip().call({text, "cget", "-background"});
  EXPECT_EQ(still, "#ffffff");
}

// Each open call blocks while its dialog is up. when_shown runs the checks from inside that wait,
// then destroys the dialog so open returns.
TEST_F(WindowChrome, DialogsAreBuiltInTheActiveThemeAndFollowASwitchWhileOpen) {
  struct Dialog {
    const char* name;
    const char* title;
    std::function<void()> open;
  };
  const std::vector<Dialog> dialogs = {
      {"prompt", "Question", [&] { win()._ask_multiline("Question", "Ask away:"); }},
      {"prompt-images", "Describe",
       [&] { win()._ask_prompt_with_images("Describe", "Prompt", ""); }},
      {"short-text", "Rename", [&] { win()._ask_short_text("Rename", "Label:", "a"); }},
  };
  for (const char* start : {"darkly", "flatly"}) {
    win().set_theme(start);
    pump();
    for (const Dialog& d : dialogs) {
      bool seen = false;
      when_shown(d.title, [&](const std::string& dlg) {
        seen = true;
        EXPECT_EQ(off_theme(), std::vector<std::string>{}) << d.name << " built in " << start;
        screenshot_dialog(dlg, d.name);
        const std::string ctx = dlg + ".ctx";
        if (ip().call({"winfo", "exists", ctx}) == "1") screenshot_menu(ctx, "prompt-images-menu");
        // Switches to the other theme while the dialog is open, then checks it again.
        win().set_theme(std::string(start) == "darkly" ? "flatly" : "darkly");
        EXPECT_EQ(off_theme(), std::vector<std::string>{}) << d.name << " after a switch";
        ip().call({"destroy", dlg});
      });
      d.open();
      EXPECT_TRUE(seen) << d.name;
      // Restores the starting theme before the next dialog, since the callback left the other
      // theme active.
      win().set_theme(start);
      pump();
    }
  }
}

TEST_F(WindowChrome, AboutIsTksMessageBoxInTheActiveTheme) {
  // The fixture replaces tk_messageBox; Tk's own procedure behind it draws the About box.
  const std::string box = ".__tk__messagebox";
  for (const char* name : {"darkly", "flatly"}) {
    win().set_theme(name);
    pump();
    bool seen = false;
    // Polls every 20 ms until the OK button exists and the box is viewable, because the MessageBox
    // call below blocks until OK is invoked.
    std::function<void()> answer = [&] {
      if (ip().call({"winfo", "exists", box + ".ok"}) != "1" ||
          ip().call({"winfo", "viewable", box}) != "1") {
        ip().after(20, answer);
        return;
      }
      seen = true;
      EXPECT_EQ(ip().call({box, "cget", "-background"}), active().window_bg) << name;
      screenshot_dialog(box, "about");
      ip().call({box + ".ok", "invoke"});
    };
    ip().after(20, answer);
    // Returns only once answer has invoked OK, so seen is settled by the next line.
    ip().call({"::tk::MessageBox", "-title", "About Corvane", "-message", "Corvane", "-icon",
               "info", "-type", "ok"});
    EXPECT_TRUE(seen) << name;
  }
}

}  // namespace
