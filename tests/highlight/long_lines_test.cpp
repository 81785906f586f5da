// Lines of very many tokens: coloured in a window of columns around the view, which follows
// the view as it moves sideways or down to the line and as the line is edited. The colours
// shown are compared with a pass over the same tokens spread over short lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "highlight/line_tags.hpp"
#include "highlight/line_window.hpp"
#include "highlight/long_lines.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

using highlight::ColumnWindow;
using highlight::Piece;

TEST(LongLines, PiecesReachingIntoAWindow) {
  const std::vector<Piece> line = {{1, 0, 2}, {2, 4, 6}, {1, 8, 12}, {3, 15, 16}};
  struct Case {
    long from, to;
    std::vector<Piece> want;
  };
  const std::vector<Case> cases = {
      {0, 1, {{1, 0, 2}}},    {2, 4, {}},   {5, 9, {{2, 4, 6}, {1, 8, 12}}},
      {11, 15, {{1, 8, 12}}}, {16, 40, {}}, {0, 100, line},
  };
  for (const Case& c : cases) {
    auto got = highlight::pieces_in(line, c.from, c.to);
    EXPECT_EQ(std::vector<Piece>(got.begin(), got.end()), c.want) << c.from << ".." << c.to;
  }
}

TEST(LongLines, AWindowServesTheViewUntilTheViewNearsAnEdge) {
  const std::vector<Piece> line = {{0, 0, 3}, {0, 99990, 100000}};
  struct Case {
    ColumnWindow tagged;
    long view_from, view_to;
    bool serves;
  };
  const std::vector<Case> cases = {
      {{1000, 5000}, 2000, 2100, true},
      {{1000, 5000}, 1100, 1200, false},  // within the slack of the left edge
      {{1000, 5000}, 4700, 4800, false},  // of the right edge
      {{1000, 5000}, 6000, 6100, false},  // past it
      {{0, 1100}, 0, 100, true},          // the left edge is the line's start
      {{0, 1100}, 900, 1000, false},
      {{98000, 100000}, 99900, 100000, true},  // the right edge reaches the last piece
      {highlight::window_around(50000, 50100), 50000, 50100, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(highlight::window_serves(c.tagged, c.view_from, c.view_to, line), c.serves)
        << c.tagged.from << ".." << c.tagged.to << " view " << c.view_from;
}

TEST(LongLines, EditsMoveTheWindowsOfLaterLinesAndDropTouchedOnes) {
  struct Case {
    long first, old_lines, new_lines;  // as the editor's watch reports (lines from 1)
    std::vector<size_t> after;         // lines (from 0) of the windows of lines 2, 5 and 9
  };
  const std::vector<Case> cases = {
      {5, 1, 3, {2, 7, 11}},  // line 5 (from 1) split in three: lines from 0 4.. move on by 2
      {6, 1, 1, {2, 9}},      // an edit of line 6 (from 1) touches line 5 (from 0)
      {1, 4, 1, {2, 6}},      // lines 1..4 joined: lines 0..3 touched, the rest move back
      {12, 2, 1, {2, 5, 9}},  // below every window
  };
  for (const Case& c : cases) {
    highlight::EditorColours colours;
    colours.origins.reset(20);
    for (size_t l : {2, 5, 9}) colours.long_windows[l] = ColumnWindow{0, 10, 1};
    colours.edited(c.first, c.old_lines, c.new_lines);
    std::vector<size_t> after;
    for (const auto& [line, window] : colours.long_windows) after.push_back(line);
    EXPECT_EQ(after, c.after) << c.first << " " << c.old_lines << " " << c.new_lines;
  }
}

// (tag, from column, to column) of one line
using Range = std::tuple<std::string, long, long>;

class LongLineColours : public WindowTest {
 protected:
  // Every token tag range by line (from 1), columns within that line.
  std::map<long, std::set<Range>> ranges_by_line(const tk::Widget& editor) {
    std::map<long, std::set<Range>> out;
    for (const auto& [kind, colour] : TOKEN_COLORS) {
      auto items = tk::list_elements(editor.call_obj({"tag", "ranges", kind})).value();
      for (size_t i = 0; i + 1 < items.size(); i += 2) {
        std::string a = items[i].str(), b = items[i + 1].str();
        long line = std::stol(a);
        long end = std::stol(b) == line ? std::stol(b.substr(b.find('.') + 1)) : 1L << 40;
        out[line].insert({kind, std::stol(a.substr(a.find('.') + 1)), end});
      }
    }
    return out;
  }
  std::set<Range> line_ranges(const tk::Widget& editor, long line) {
    return ranges_by_line(editor)[line];
  }

  // The colours a pass gives the long line `line` of `head` + `line` + "\n" when its parts are
  // put on lines of their own (a line break before each part but the first), as columns of
  // the long line.
  std::set<Range> reference(const tk::Widget& editor, bool data, const std::string& head,
                            const std::vector<std::string>& parts) {
    std::string text = head;
    std::vector<long> starts;
    long column = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      text += (i ? "\n" : "") + parts[i];
      starts.push_back(column);
      column += static_cast<long>(parts[i].size());
    }
    set_text(editor, text + "\n");
    win().highlight(editor, data);
    EXPECT_TRUE(pump_until([&] { return !win()._highlight_colours[editor.path()]->busy(); }));
    const long first = std::count(head.begin(), head.end(), '\n') + 1;
    // A text of this many lines is coloured near its view only: the view goes down through
    // it, and each line's colours are taken while it is coloured.
    std::map<long, std::set<Range>> by_line;
    const long lines = std::stol(editor.call({"index", "end"}));
    for (long top = 1; top < lines; top += static_cast<long>(highlight::WINDOW_NEAR_LINES)) {
      editor.call({"yview", std::to_string(top - 1)});
      EXPECT_TRUE(pump_until([&] { return !win()._highlight_colours[editor.path()]->busy(); }));
      for (auto& [line, found] : ranges_by_line(editor)) by_line[line].merge(found);
    }
    editor.call({"yview", "moveto", "0"});
    std::set<Range> out;
    for (size_t i = 0; i < parts.size(); ++i)
      for (const auto& [tag, from, to] : by_line[first + static_cast<long>(i)])
        out.insert({tag, starts[i] + from, starts[i] + to});
    return out;
  }

  // The columns [from, to) of line `line` (from 1) shown; none when it is not shown.
  std::optional<std::pair<long, long>> shown(const tk::Widget& editor, long line) {
    auto box = tk::list_elements(editor.call_obj({"dlineinfo", std::to_string(line) + ".0"}));
    if (!box || box->size() < 4) return std::nullopt;
    std::string y = std::to_string(std::stol((*box)[1].str()) + 1);
    std::string left = editor.call({"index", "@0," + y});
    std::string right =
        editor.call({"index", "@" + ip().call({"winfo", "width", editor.path()}) + "," + y});
    auto column = [](const std::string& index) {
      return std::stol(index.substr(index.find('.') + 1));
    };
    return std::pair{column(left), column(right) + 1};
  }

  // Whether the long line shows every colour of the reference in view and nothing else, and
  // carries far fewer ranges than it has tokens.
  bool shows(const tk::Widget& editor, long line, const std::set<Range>& want) {
    std::optional<std::pair<long, long>> view = shown(editor, line);
    if (!view) return false;
    std::set<Range> have = line_ranges(editor, line);
    for (const Range& r : have)
      if (!want.count(r)) return false;
    for (const Range& r : want)
      if (std::get<2>(r) > view->first && std::get<1>(r) < view->second && !have.count(r))
        return false;
    return have.size() * 4 < want.size();
  }
};

struct LongCase {
  const char* name;
  bool data;
  std::string head;                // lines before the long one
  std::vector<std::string> parts;  // the long line, cut where a line break changes no token
};

std::vector<LongCase> long_cases() {
  std::string filler;
  for (int i = 0; i < 120; ++i) filler += "// a line above\n";
  LongCase data{"data list", true, filler, {"c = [0, "}};
  for (int i = 1; i < 6000; ++i) data.parts.push_back(std::to_string(i * 7 % 1000) + ", ");
  data.parts.push_back("5];");
  LongCase model{"model sum", false, "dvar float+ x[1..10];\n" + filler, {"minimize 2 * x[1]"}};
  for (int i = 1; i < 3000; ++i)
    model.parts.push_back(" + " + std::to_string(i % 9 + 1) + " * x[" + std::to_string(i % 10 + 1) +
                          "]");
  model.parts.push_back(";");
  return {data, model};
}

// The long line shows the colours a short-line pass gives wherever the view goes: down to the
// line, sideways across it, to its end with the End key, and after an edit in it.
TEST_F(LongLineColours, ColoursInViewEqualAShortLinePassWhereverTheViewGoes) {
  for (const LongCase& c : long_cases()) {
    SCOPED_TRACE(c.name);
    const tk::Widget& editor = c.data ? win().data_text : win().model_text;
    win().editor_notebook.call({"select", (c.data ? win().data_frame : win().model_frame).path()});
    std::string line;
    for (const std::string& p : c.parts) line += p;
    // The same text with a digit typed after a digit near the end of the long line.
    long typed_at = static_cast<long>(line.size()) - 20;
    while (!std::isdigit(static_cast<unsigned char>(line[typed_at - 1]))) --typed_at;
    std::vector<std::string> typed_parts = c.parts;
    for (long at = typed_at; std::string & p : typed_parts) {
      if (at <= static_cast<long>(p.size())) {
        p.insert(static_cast<size_t>(at), "9");
        break;
      }
      at -= static_cast<long>(p.size());
    }
    const std::set<Range> want = reference(editor, c.data, c.head, c.parts);
    const std::set<Range> want_typed = reference(editor, c.data, c.head, typed_parts);
    ASSERT_GT(want.size(), 4000u);

    const long long_line = std::count(c.head.begin(), c.head.end(), '\n') + 1;
    set_text(editor, c.head + line + "\n");
    editor.call({"see", "1.0"});
    win().highlight(editor, c.data);
    ASSERT_TRUE(pump_until([&] { return !win()._highlight_colours[editor.path()]->busy(); }));
    EXPECT_FALSE(shown(editor, long_line));

    // Down to the line, as the scrollbar moves the view.
    editor.call({"yview", "moveto", "1.0"});
    EXPECT_TRUE(pump_until([&] { return shows(editor, long_line, want); }));
    // Sideways to the middle of the line.
    editor.call({"xview", "moveto", "0.5"});
    EXPECT_TRUE(pump_until([&] { return shows(editor, long_line, want); }));
    ASSERT_GT(shown(editor, long_line)->first, 1000);
    // To its end with the End key.
    editor.call({"mark", "set", "insert", std::to_string(long_line) + ".0"});
    press(editor, "<KeyPress-End>");
    EXPECT_TRUE(pump_until([&] { return shows(editor, long_line, want); }));
    EXPECT_GE(shown(editor, long_line)->second, static_cast<long>(line.size()));

    // A digit typed there: the next pass colours the edited line around the view again.
    editor.call({"insert", std::to_string(long_line) + "." + std::to_string(typed_at), "9"});
    win().highlight(editor, c.data);
    EXPECT_TRUE(pump_until([&] {
      return !win()._highlight_colours[editor.path()]->busy() &&
             shows(editor, long_line, want_typed);
    }));
    EXPECT_EQ(
        editor.call({"get", std::to_string(long_line) + ".0", std::to_string(long_line) + ".end"})
            .size(),
        line.size() + 1);
  }
}

}  // namespace
