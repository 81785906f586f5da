// A large text carries token tags only near its view: the lines shown are coloured as the same
// lines are in a small text wherever the view goes (scrolling, keys, Find Next, an edit,
// Replace All, its undo and redo, a theme switch, a long line among them), and no line far from
// the view keeps a token tag.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "highlight/line_tags.hpp"
#include "highlight/line_window.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;
using highlight::LineSpan;

namespace {

TEST(LineWindow, SpansCoverASmallTextAndTheViewsSurroundingsInALargeOne) {
  constexpr size_t N = highlight::WINDOW_NEAR_LINES, F = highlight::WINDOW_FAR_LINES;
  struct Case {
    size_t lines;
    std::pair<size_t, size_t> view;
    LineSpan coloured, kept;
  };
  const std::vector<Case> cases = {
      {highlight::WINDOW_MIN_LINES,
       {2000, 2040},
       {0, highlight::WINDOW_MIN_LINES},
       {0, highlight::WINDOW_MIN_LINES}},
      {100000, {0, 40}, {0, 41 + N}, {0, 41 + F}},
      {100000, {50000, 50040}, {50000 - N, 50041 + N}, {50000 - F, 50041 + F}},
      {100000, {99960, 99999}, {99960 - N, 100000}, {99960 - F, 100000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, view from " + std::to_string(c.view.first));
    EXPECT_EQ(highlight::coloured_span(c.lines, c.view), c.coloured);
    EXPECT_EQ(highlight::kept_span(c.lines, c.view), c.kept);
  }
}

// Bare lines move with edits, lose that knowledge where an edit touched them, keep it through
// a pass that follows the text (and not after the track was lost), and wait for their pieces.
TEST(LineWindow, BareLinesFollowEditsAndPasses) {
  highlight::LineOrigins origins;
  origins.reset(8);
  for (size_t l : {1, 5, 6}) origins.set_bare(l);
  EXPECT_TRUE(origins.waiting(5));
  origins.edit(4, 1, 2);  // a line break typed in line 4 (from 1): lines 2..4 (from 0) touched
  std::vector<size_t> bare;
  for (size_t l = 0; l < origins.lines(); ++l)
    if (origins.bare(l)) bare.push_back(l);
  EXPECT_EQ(bare, (std::vector<size_t>{1, 6, 7}));

  origins.reset(9, true);
  EXPECT_TRUE(origins.bare(6) && origins.waiting(6));
  EXPECT_TRUE(origins.carried(2) && !origins.bare(2));
  origins.set_carried(6);
  EXPECT_FALSE(origins.bare(6));
  origins.reset(9);
  EXPECT_FALSE(origins.bare(7));
}

// (tag, from column, to column) of one line; a range running through the line break ends at
// 1 << 40.
using Range = std::tuple<std::string, long, long>;
using LineRanges = std::map<long, std::set<Range>>;  // by line, from 1

class LineWindowColours : public WindowTest {
 protected:
  const tk::Widget& model() { return win().model_text; }
  LineRanges ranges_by_line() {
    LineRanges out;
    for (const auto& [kind, colour] : TOKEN_COLORS) {
      auto items = tk::list_elements(model().call_obj({"tag", "ranges", kind})).value();
      for (size_t i = 0; i + 1 < items.size(); i += 2) {
        const std::string a = items[i].str(), b = items[i + 1].str();
        const long line = std::stol(a), end_line = std::stol(b);
        const long from = std::stol(a.substr(a.find('.') + 1));
        for (long l = line; l <= end_line; ++l) {
          const long to = l < end_line ? 1L << 40 : std::stol(b.substr(b.find('.') + 1));
          if (l > line && to == 0) break;
          out[l].insert({kind, l == line ? from : 0, to});
        }
      }
    }
    return out;
  }
  // Lines [first, last] (from 1) the model shows.
  std::pair<long, long> view() {
    const long top = std::stol(model().call({"index", "@0,0"}));
    const std::string height = ip().call({"winfo", "height", model().path()});
    return {top, std::stol(model().call({"index", "@0," + height}))};
  }
  // The validate pass an edit scheduled has run and its colouring ended.
  bool settled() {
    auto timer = win()._highlight_after_ids.find({model().path(), "validate"});
    const bool waiting =
        timer != win()._highlight_after_ids.end() && ip().timer_pending(timer->second);
    return !waiting && !win()._highlight_colours[model().path()]->busy();
  }
  // The lines shown and the colours they carry, counted from the view's first line.
  struct Shown {
    std::string step, text;
    LineRanges colours;
  };
  Shown shown(const std::string& step) {
    EXPECT_TRUE(pump_until([&] { return settled(); }, 60000)) << step;
    auto [top, bottom] = view();
    Shown out{step,
              model().call({"get", std::to_string(top) + ".0", std::to_string(bottom + 1) + ".0"}),
              {}};
    // Every coloured line lies within the kept span around the view.
    const LineRanges all = ranges_by_line();
    const long far = static_cast<long>(highlight::WINDOW_FAR_LINES);
    for (const auto& [line, found] : all) {
      EXPECT_GE(line, top - far) << step;
      EXPECT_LE(line, bottom + far + 1) << step;
      if (line >= top && line <= bottom) out.colours[line - top + 1] = found;
    }
    return out;
  }
};

// A model of `groups` comment and constraint lines, with one line of many terms after the
// group `long_after`.
std::string large_model(int groups, int long_after) {
  std::string text = "dvar float+ x[1..9];\nsubject to {\n";
  for (int i = 0; i < groups; ++i) {
    text += "  // group " + std::to_string(i) + "\n  c" + std::to_string(i) + ": x[" +
            std::to_string(i % 9 + 1) + "] + 2.5 * x[1] >= " + std::to_string(i) + ";\n";
    if (i == long_after) {
      text += "  long_row: x[1]";
      for (int t = 0; t < 700; ++t) text += " + " + std::to_string(t % 7 + 1) + " * x[2]";
      text += " >= 1;\n";
    }
  }
  return text + "}\n";
}

// The lines in view after each step carry the colours a small text of the same lines gets.
TEST_F(LineWindowColours, LinesInViewAreColouredAsInASmallTextWhereverTheViewGoes) {
  win()._highlight_validate_idle_ms = 20;
  constexpr int GROUPS = 12000;
  const std::string text = large_model(GROUPS, GROUPS / 2 + 10);
  corvane_test::write_file(workspace_->path("large.mod"), text);
  dialogs().answer("tk_getOpenFile", workspace_->path("large.mod"));
  menu_invoke("File", "Open Model...");
  ASSERT_TRUE(text_of(model()) == text);  // (not printed when it differs: it is long)
  const long lines = std::stol(model().call({"index", "end"})) - 1;
  ASSERT_GT(lines, static_cast<long>(4 * highlight::WINDOW_FAR_LINES));

  auto see = [&](long line) {
    model().call({"see", std::to_string(line) + ".0"});
    model().call({"mark", "set", "insert", std::to_string(line) + ".0"});
  };
  auto find_part = [&](const std::string& name) {
    return tk::Widget(ip(), win()._find_replace_dialog.path() + "." + name);
  };
  auto fill = [&](const std::string& entry, const std::string& value) {
    find_part(entry).call({"delete", 0, "end"});
    find_part(entry).call({"insert", 0, value});
  };
  auto click = [&](const std::string& button) {
    find_part("btn_frame." + button).call({"invoke"});
    pump();
  };
  std::vector<Shown> steps;
  steps.push_back(shown("opened, view at the top"));
  model().call({"yview", "moveto", "0.5"});
  steps.push_back(shown("scrolled to the middle"));
  const std::string long_line = model().call({"search", "long_row", "1.0", "end"});
  model().call({"see", long_line});
  steps.push_back(shown("the long line shown"));
  EXPECT_NE(steps.back().text.find("long_row"), std::string::npos);
  press(model(), "<Control-End>");
  steps.push_back(shown("Ctrl+End"));
  model().call({"yview", "moveto", "0"});
  steps.push_back(shown("scrolled back to the top"));
  for (int i = 0; i < 30; ++i) press(model(), "<Next>");
  steps.push_back(shown("Page Down, 30 times"));

  // An edit in the middle: a line break and a comment typed there (the key release is the
  // editor's change hook).
  see(lines / 2 - 100);
  for (const char* key : {"Return", "slash", "slash", "space", "x"}) {
    press(model(), "<KeyPress-" + std::string(key) + ">");
    ip().call({"event", "generate", model().path(), "<KeyRelease-" + std::string(key) + ">"});
  }
  steps.push_back(shown("a comment typed in the middle"));

  menu_invoke("Edit", "Replace...");
  fill("find_entry", "c" + std::to_string(GROUPS / 4 * 3) + ":");
  click("next");
  steps.push_back(shown("Find Next, three quarters down"));
  fill("find_entry", "group");
  fill("replace_entry", "bunch");
  click("replace_all");
  steps.push_back(shown("Replace All"));
  EXPECT_NE(steps.back().text.find("bunch"), std::string::npos);
  press(find_part("find_entry"), "<Control-z>");
  steps.push_back(shown("Replace All undone"));
  EXPECT_EQ(model().call({"search", "bunch", "1.0", "end"}), "");
  menu_invoke("Edit", "Redo");
  steps.push_back(shown("Replace All redone"));
  EXPECT_NE(model().call({"search", "bunch", "1.0", "end"}), "");
  win().set_theme("darkly");
  steps.push_back(shown("theme switched"));

  // The references: the lines shown, alone in the editor.
  for (const Shown& step : steps) {
    SCOPED_TRACE(step.step);
    set_text(model(), step.text);
    model().call({"yview", "moveto", "0"});
    win().highlight(model());
    ASSERT_TRUE(pump_until([&] { return settled(); }, 60000));
    const LineRanges want = ranges_by_line();
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(step.colours, want);
  }
}

}  // namespace
