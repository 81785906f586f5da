/*
 * Tests the window's diff preview text widget. make_view builds the widget inside a fresh frame.
 * Filling it writes a fixed header, then one marked line per line of the two texts, and leaves the
 * widget disabled. Colours come from the current theme when the widget is filled. The font follows
 * the editor's font size.
 */
#include <gtest/gtest.h>

#include "tests/history/history_fixture.hpp"

namespace {

using history_test::HistoryTest;

class DiffView : public HistoryTest {
 protected:
  // Each call packs a new frame into a toplevel and has the window create the preview text inside
  // that frame, so a test can build several views.
  tk::Widget make_view() {
    tk::Widget top = tk::make(ip(), "toplevel", ip().child_path(".", "difftest"));
    tk::Widget page = tk::make(ip(), "ttk::frame", top.path() + ".page");
    ip().call({"pack", page.path(), "-fill", "both", "-expand", 1});
    return win()._create_diff_preview_text(page);
  }
};

// Each shown line with the one tag it carries.
std::vector<std::pair<std::string, std::string>> tagged_lines(const tk::Widget& text) {
  std::vector<std::pair<std::string, std::string>> out;
  // The line number of "end-1c" is the line after the last break, and the loop stops before it, so
  // that trailing empty line is never read.
  const int last = std::stoi(text.call({"index", "end-1c"}));
  for (int line = 1; line < last; ++line) {
    const std::string start = std::to_string(line) + ".0";
    // The tag names at column 0 stand for the whole line; a line carrying two tags would read as
    // both names joined by a space.
    out.emplace_back(text.call({"get", start, start + " lineend"}),
                     text.call({"tag", "names", start}));
  }
  return out;
}

TEST_F(DiffView, FillShowsHeaderAndMarkedLinesAndLeavesTheViewReadOnly) {
  tk::Widget text = make_view();
  // A new view starts editable, unwrapped and empty; only filling it makes it read-only.
  EXPECT_EQ(text.cget("-state"), "normal");
  EXPECT_EQ(text.cget("-wrap"), "none");
  EXPECT_EQ(text.call({"get", "1.0", "end-1c"}), "");
  const std::vector<std::pair<std::string, std::string>> header = {
      {"--- Historical", "diff_header"}, {"+++ Current", "diff_header"}, {"", "diff_header"}};

  // Even two empty texts give the three header lines, the last of them empty.
  win()._populate_diff_preview_text(text, "", "");
  EXPECT_EQ(tagged_lines(text), header);
  EXPECT_EQ(text.cget("-state"), "disabled");

  // The "\r\n" on the old side compares equal to the plain break on the new side, so "param n;" is
  // context. A missing final break after "end" adds no line. Each shown line starts with "  ", "-
  // " or "+ ".
  win()._populate_diff_preview_text(text, "param n;\r\nx - y\nend\n", "param n;\nx - z\nend");
  auto expected = header;
  expected.insert(expected.end(), {{"  param n;", "diff_context"},
                                   {"- x - y", "diff_remove"},
                                   {"+ x - z", "diff_add"},
                                   {"  end", "diff_context"}});
  EXPECT_EQ(tagged_lines(text), expected);
  EXPECT_EQ(text.cget("-state"), "disabled");
}

TEST_F(DiffView, ColoursComeFromTheThemeAtFillTime) {
  struct Case {
    const char* theme;
    const char *bg, *fg, *add_bg, *add_fg, *remove_bg, *remove_fg, *header_fg;
  };
  const std::vector<Case> cases = {
      {"darkly", "#1f2329", "#e6edf3", "#12261b", "#7ee787", "#30151b", "#ffa198", "#8b949e"},
      {"flatly", "#ffffff", "#24292f", "#e6ffec", "#1a7f37", "#ffebe9", "#cf222e", "#57606a"},
  };
  tk::Widget text = make_view();
  for (const auto& c : cases) {
    // The theme changes before each fill and the same widget is filled again, so the checks below
    // only pass if colours are taken at fill time.
    win().set_theme(c.theme);
    win()._populate_diff_preview_text(text, "a", "b");
    auto tag = [&](const char* name, const char* option) {
      return text.call({"tag", "cget", name, option});
    };
    EXPECT_EQ(text.cget("-background"), c.bg) << c.theme;
    EXPECT_EQ(text.cget("-foreground"), c.fg) << c.theme;
    // The insert cursor and the context lines both use the text's own foreground.
    EXPECT_EQ(text.cget("-insertbackground"), c.fg) << c.theme;
    EXPECT_EQ(tag("diff_add", "-background"), c.add_bg) << c.theme;
    EXPECT_EQ(tag("diff_add", "-foreground"), c.add_fg) << c.theme;
    EXPECT_EQ(tag("diff_remove", "-background"), c.remove_bg) << c.theme;
    EXPECT_EQ(tag("diff_remove", "-foreground"), c.remove_fg) << c.theme;
    EXPECT_EQ(tag("diff_header", "-foreground"), c.header_fg) << c.theme;
    EXPECT_EQ(tag("diff_context", "-foreground"), c.fg) << c.theme;
  }
}

TEST_F(DiffView, FontIsTheEditorFontOneSmallerButNotBelowTen) {
  // The view size is the editor size minus one, but never below ten: 12 gives 11, while 10 and 9
  // both give 10.
  for (const auto& [editor_size, view_size] :
       std::vector<std::pair<int, int>>{{12, 11}, {11, 10}, {10, 10}, {9, 10}}) {
    win().current_font_size = editor_size;
    tk::Widget text = make_view();
    // The font is read as a Tcl list whose first element is the family and whose second is the
    // size.
    tk::Obj font = text.call_obj({"cget", "-font"});
    EXPECT_EQ(ip().call({"lindex", font, 1}), std::to_string(view_size)) << editor_size;
    EXPECT_EQ(ip().call({"lindex", font, 0}), win().editor_font_family) << editor_size;
  }
}

}  // namespace
