// Switching themes in a real window: the colours each area takes, the settings file, the
// Theme menu deferring to idle time, and a round trip that leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "editors/scrolled_text.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

// Fixture over a built window whose helpers read state back from the widgets, the styles, the text
// tags and the settings file on disk. Tests therefore compare what the window actually holds, not
// what set_theme was asked for.
class ThemeSwitch : public WindowTest {
 protected:
  std::string lookup(const std::string& style, const std::string& option) {
    return win().style.lookup(style, option);
  }
  // Reads one option of a named text tag with the widget's tag cget subcommand. Here it is used
  // for the ERROR tag, whose colours change with the theme.
  std::string tag(const tk::Widget& text, const char* name, const char* option) {
    return text.call({"tag", "cget", name, option});
  }
  // Reads and parses the settings file again on each call, so the value reflects the latest save
  // that set_theme made.
  std::string settings_theme() {
    return Json::parse(corvane_test::read_file(workspace_->settings_path()))["theme"];
  }

  // Everything the colour application sets, read back from the widgets and styles that
  // exist, as "what = value" lines.
  std::vector<std::string> look_of_window() {
    std::vector<std::string> out;
    auto add = [&](const std::string& what, const std::string& value) {
      out.push_back(what + " = " + value);
    };
    VUZOVU& w = win();
    add("root -bg", ip().call({".", "cget", "-bg"}));
    for (const tk::Widget* p : {&w.editor_output_paned, &w.top_row_paned, &w.bottom_row_paned})
      add(p->path() + " -bg", p->cget("-bg"));
    // Entries whose handle is empty are skipped, so the snapshot lists only widgets that were
    // built. Two snapshots of one window skip the same entries.
    for (const tk::Widget* t : {&w.model_text, &w.data_text, &w.output_text, &w.genai_prompt_text,
                                &w.request_listbox, &w.genai_attachment_listbox})
      if (!t->empty())
        for (const char* o : {"-bg", "-fg", "-highlightbackground", "-highlightcolor"})
          add(t->path() + " " + o, t->cget(o));
    for (const char* o : {"-bg", "-highlightbackground", "-highlightcolor"})
      add(w.sessions_surface.path() + " " + o, w.sessions_surface.cget(o));
    // Each style is asked for all four options whether it uses them or not. An option that a
    // switch sets where it was unset before therefore also shows up as a difference.
    for (const char* s :
         {"Editor.TFrame", "Sidebar.TFrame", "SidebarSection.TLabel", "SidebarSubtle.TLabel",
          "GenaiMode.TButton", "GenaiModeActive.TButton", "StatusBar.TFrame", "StatusBar.TLabel",
          "StatusBarMeta.TLabel", "TScrollbar"})
      for (const char* o : {"-background", "-foreground", "-troughcolor", "-font"})
        add(std::string(s) + " " + o, lookup(s, o));
    // Joins the plain background with the whole -background state map of TScrollbar. An
    // active-state colour left over from the previous theme then makes the snapshots differ.
    add("TScrollbar active", lookup("TScrollbar", "-background") + "/" +
                                 ip().call({"ttk::style", "map", "TScrollbar", "-background"}));
    for (const char* s : {"TButton", "GenaiMode.TButton", "GenaiModeActive.TButton"})
      add(std::string(s) + " layout", w.style.layout(s).str());
    add("status bar", w.status_bar.cget("-style"));
    for (const tk::Widget& label : w.status_bar_labels) add(label.path(), label.cget("-style"));
    add("notebook", w.editor_notebook.cget("-style"));
    // The ERROR tag colours of both editors are part of the look. This makes the round trip cover
    // the tag colours as well as the widget options.
    for (const tk::Widget* t : {&w.model_text, &w.data_text})
      add(t->path() + " ERROR",
          tag(*t, "ERROR", "-background") + " " + tag(*t, "ERROR", "-foreground"));
    add("theme", w.style.theme_use());
    return out;
  }
};

TEST_F(ThemeSwitch, DarklyColoursEveryAreaAndIsSaved) {
  win().set_theme("darkly");
  VUZOVU& w = win();
  EXPECT_EQ(w.theme_var.get(), "darkly");
  EXPECT_EQ(w.style.theme_use(), "darkly");
  for (const tk::Widget* editor : {&w.model_text, &w.data_text}) {
    EXPECT_EQ(editor->cget("-bg"), "#2b3035");
    EXPECT_EQ(editor->cget("-fg"), "#e9ecef");
    EXPECT_EQ(editor->cget("-insertbackground"), "#e9ecef");
    EXPECT_EQ(tag(*editor, "ERROR", "-foreground"), "white");
    EXPECT_EQ(tag(*editor, "ERROR", "-background"), "#e06c75");
  }
  EXPECT_EQ(w.output_text.cget("-bg"), "#212529");
  EXPECT_EQ(w.output_text.cget("-fg"), "#e9ecef");
  EXPECT_EQ(w.request_listbox.cget("-bg"), "#2b3035");
  EXPECT_EQ(w.request_listbox.cget("-selectbackground"), "#334155");
  // The sessions surface takes the inset_border colour (#495057 in the dark set), not the sidebar
  // colour.
  EXPECT_EQ(w.sessions_surface.cget("-bg"), "#495057");
  EXPECT_EQ(ip().call({".", "cget", "-bg"}), "#212529");
  EXPECT_EQ(w.top_row_paned.cget("-bg"), "#212529");
  EXPECT_EQ(lookup("StatusBar.TLabel", "-foreground"), "#cfd6dd");
  EXPECT_EQ(lookup("StatusBarMeta.TLabel", "-foreground"), "#8f9aa3");
  EXPECT_EQ(lookup("StatusBar.TFrame", "-background"), "#212529");
  EXPECT_EQ(lookup("Sidebar.TFrame", "-background"), "#2b3035");
  // The ttk scrollbar trough takes ttk_scrollbar_trough_bg (#2b3035), not scrollbar_trough_bg
  // (#212529). Classic and ttk scrollbars draw from separate roles.
  EXPECT_EQ(lookup("TScrollbar", "-troughcolor"), "#2b3035");
  EXPECT_EQ(lookup("TScrollbar", "-background"), "#495057");
  // The settings file is written inside set_theme itself, so no idle wait is needed before reading
  // it.
  EXPECT_EQ(settings_theme(), "darkly");

  // The light set back, with the light values of the same roles.
  win().set_theme("flatly");
  EXPECT_EQ(w.model_text.cget("-bg"), "#ffffff");
  EXPECT_EQ(w.model_text.cget("-fg"), "#212529");
  EXPECT_EQ(tag(w.model_text, "ERROR", "-foreground"), "black");
  EXPECT_EQ(w.output_text.cget("-bg"), "#f8f9fa");
  EXPECT_EQ(lookup("StatusBar.TLabel", "-foreground"), "#364152");
  EXPECT_EQ(lookup("StatusBarMeta.TLabel", "-foreground"), "#7b8794");
  EXPECT_EQ(settings_theme(), "flatly");
}

// The settings file is removed first, so any save shows up as the file reappearing. Case variants,
// the empty name and an unknown name all leave theme_var at the starting "flatly" and the snapshot
// unchanged.
TEST_F(ThemeSwitch, UnknownNamesChangeNothingAndWriteNothing) {
  std::filesystem::remove(workspace_->settings_path());
  std::vector<std::string> before = look_of_window();
  for (const char* name : {"Darkly", "", "FLATLY", "solar"}) {
    win().set_theme(name);
    EXPECT_EQ(win().theme_var.get(), "flatly") << name;
  }
  EXPECT_EQ(look_of_window(), before);
  EXPECT_FALSE(std::filesystem::exists(workspace_->settings_path()));
}

// Reapplying the theme already in use still writes the file: after the removal,
// set_theme("flatly") on a light window recreates it.
TEST_F(ThemeSwitch, TheSameThemeAgainStillSavesTheSettings) {
  std::filesystem::remove(workspace_->settings_path());
  win().set_theme("flatly");
  EXPECT_EQ(settings_theme(), "flatly");
}

// Going dark and back must restore the exact starting snapshot. The second dark switch must then
// reproduce the first dark snapshot too, so switches leave no state that builds up.
TEST_F(ThemeSwitch, RoundTripLeavesEveryAreaAsAtStart) {
  std::vector<std::string> at_start = look_of_window();
  win().set_theme("darkly");
  std::vector<std::string> dark = look_of_window();
  EXPECT_NE(dark, at_start);
  win().set_theme("flatly");
  EXPECT_EQ(look_of_window(), at_start);
  win().set_theme("darkly");
  EXPECT_EQ(look_of_window(), dark);
}

// The menu entry is invoked by its label. theme_var changes at once, while model_text keeps
// #ffffff until Tk runs its idle handlers, which pump_until drives.
TEST_F(ThemeSwitch, MenuChoiceAppliesAtIdleTime) {
  tk::Widget theme_menu(ip(), ".menubar.settings.theme");
  theme_menu.call({"invoke", "Dark (Darkly)"});
  // The radio item has set the variable; the colours follow only once Tk is idle.
  EXPECT_EQ(win().theme_var.get(), "darkly");
  EXPECT_EQ(win().model_text.cget("-bg"), "#ffffff");
  ASSERT_TRUE(pump_until([&] { return win().model_text.cget("-bg") == "#2b3035"; }));
  EXPECT_EQ(settings_theme(), "darkly");

  // Two quick choices: the last one wins.
  theme_menu.call({"invoke", "Light (Flatly)"});
  // Two invokes with no idle time between them. After settle, only the last choice, darkly, shows
  // in the editor background.
  theme_menu.call({"invoke", "Dark (Darkly)"});
  ASSERT_TRUE(settle());
  EXPECT_EQ(win().model_text.cget("-bg"), "#2b3035");
}

// The layout must lose every element containing "focus" but still hold Button.label. This shows
// the focus element was removed, not the whole layout emptied.
TEST_F(ThemeSwitch, FocusRingIsGoneFromTheButtonStyles) {
  for (const char* s : {"TButton", "GenaiMode.TButton", "GenaiModeActive.TButton"}) {
    std::string layout = win().style.layout(s).str();
    EXPECT_EQ(layout.find("focus"), std::string::npos) << s << ": " << layout;
    EXPECT_NE(layout.find("Button.label"), std::string::npos) << s << ": " << layout;
  }
  EXPECT_EQ(win().editor_notebook.cget("-style"), "TNotebook");
  EXPECT_EQ(win().editor_notebook.cget("-padding"), "0");
}

// Changing the font size must not reapply the light colours. The sidebar section labels keep a
// 10-point bold font in the interface family even after the size becomes 14.
TEST_F(ThemeSwitch, FontSizeChangeKeepsTheThemeColours) {
  win().set_theme("darkly");
  win()._change_font_size(14);
  EXPECT_EQ(win().model_text.cget("-bg"), "#2b3035");
  tk::Obj section_font{win().interface_font_family, 10, "bold"};
  EXPECT_EQ(lookup("SidebarSection.TLabel", "-font"), section_font.str());
}

// Fixture whose window is not built in setup, so each test can write the settings file before the
// window reads it.
class SavedTheme : public WindowTest {
 protected:
  SavedTheme() { build_in_setup_ = false; }
  // Creates the config folder, writes a settings file with the given theme and font size 12, then
  // calls make_window. The test calls it once per case.
  void start_with(const std::string& theme) {
    std::filesystem::create_directories(workspace_->config_dir() + "/corvane");
    corvane_test::write_file(workspace_->settings_path(),
                             "{\"theme\": \"" + theme + "\", \"font-size\": 12}");
    make_window();
  }
};

// Only the exact name "darkly" starts dark. "Darkly" and "neon" fall back to the light editor
// background #ffffff and to theme_var "flatly".
TEST_F(SavedTheme, DarklyComesUpDarkAndOtherValuesLight) {
  for (auto [saved, bg] : {std::pair{"darkly", "#2b3035"}, std::pair{"flatly", "#ffffff"},
                           std::pair{"Darkly", "#ffffff"}, std::pair{"neon", "#ffffff"}}) {
    start_with(saved);
    EXPECT_EQ(win().model_text.cget("-bg"), bg) << saved;
    // The expected theme_var is derived from the expected background: #ffffff means "flatly",
    // anything else means "darkly".
    EXPECT_EQ(win().theme_var.get(), std::string(bg) == "#ffffff" ? "flatly" : "darkly") << saved;
  }
}

}  // namespace
