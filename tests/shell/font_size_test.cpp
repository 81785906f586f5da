// The Font Size menu: every text area and the model editor's comment font follow, and the
// size is saved.
#include <gtest/gtest.h>

#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

class FontSize : public WindowTest {
 protected:
  // Walks from the menubar's Settings cascade to its submenu path, then to the Font Size submenu,
  // and invokes the labelled entry, so the same radio command runs as a user's click.
  void choose(const std::string& label) {
    tk::Widget settings(ip(), win().menubar.call({"entrycget", "Settings", "-menu"}));
    tk::Widget sizes(ip(), settings.call({"entrycget", "Font Size", "-menu"}));
    sizes.call({"invoke", label});
  }
  // "family size [style]" of a font description, checked against the editor family.
  std::string font_of(const std::string& font) {
    // The returned string drops the family, e.g. a font of family, 14 and italic gives "14
    // italic".
    EXPECT_EQ(ip().call({"lindex", font, 0}), win().editor_font_family);
    std::string out = ip().call({"lindex", font, 1});
    std::string style = ip().call({"lindex", font, 2});
    return style.empty() ? out : out + " " + style;
  }
  std::string saved_size() {
    // Reads the settings file back from disk, so a pass proves the size was written, not just held
    // in memory.
    Json settings = Json::parse(corvane_test::read_file(workspace_->settings_path()));
    return base::str(settings["font-size"]);
  }
};

TEST_F(FontSize, EachMenuSizeReachesEditorsPromptOutputCommentsAndSettings) {
  // Caret status afterwards comes from the model editor, whichever tab is selected.
  set_text(win().model_text, "line one\nline two");
  win().model_text.call({"mark", "set", "insert", "2.4"});
  set_text(win().data_text, "x");
  // Selecting the data tab makes the selected editor differ from the one whose caret the status
  // bar is expected to report.
  win().editor_notebook.call({"select", win().data_frame.path()});

  struct Case {
    const char* label;
    int size;
    const char* output;
  };
  // The output pane is expected one point below the chosen size except for Small, where it stays
  // at 10: 12 gives 11, 14 gives 13, 16 gives 15. Large comes twice so a return to an earlier size
  // is checked too.
  const Case cases[] = {{"Small (10)", 10, "10"},
                        {"Medium (12)", 12, "11"},
                        {"Large (14)", 14, "13"},
                        {"Extra Large (16)", 16, "15"},
                        {"Large (14)", 14, "13"}};
  for (const Case& c : cases) {
    choose(c.label);
    std::string size = std::to_string(c.size);
    EXPECT_EQ(win().current_font_size, c.size) << c.label;
    EXPECT_EQ(win().font_size_var.get(), c.size);
    EXPECT_EQ(font_of(win().model_text.cget("-font")), size);
    EXPECT_EQ(font_of(win().data_text.cget("-font")), size);
    EXPECT_EQ(font_of(win().genai_prompt_text.cget("-font")), size);
    EXPECT_EQ(font_of(win().output_text.cget("-font")), c.output);
    EXPECT_EQ(font_of(win().model_text.call({"tag", "cget", "COMMENT", "-font"})),
              size + " italic");
    // The data editor's COMMENT tag holds no font of its own; only the model editor's comment tag
    // is resized.
    EXPECT_EQ(win().data_text.call({"tag", "cget", "COMMENT", "-font"}), "");
    EXPECT_EQ(saved_size(), size);
    EXPECT_EQ(win().status_caret_var.get(), "Ln 2, Col 4");
  }
}

TEST_F(FontSize, SavedSmallSizeStartsWithSmallerOutputUntilChosenInTheMenu) {
  corvane_test::write_file(workspace_->settings_path(),
                           "{\"theme\": \"flatly\", \"font-size\": 10}");
  // With 10 saved before the window is built, the output pane starts at 9; only choosing Small in
  // the menu brings it to 10.
  make_window();
  EXPECT_EQ(win().current_font_size, 10);
  EXPECT_EQ(font_of(win().output_text.cget("-font")), "9");
  choose("Small (10)");
  EXPECT_EQ(font_of(win().output_text.cget("-font")), "10");
  EXPECT_EQ(font_of(win().model_text.cget("-font")), "10");
}

}  // namespace
