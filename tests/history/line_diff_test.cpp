#include "sessions/line_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using sessions::diff_lines;
using sessions::diff_texts;
using sessions::DiffLine;
using sessions::LineCode;

namespace {

constexpr LineCode C = LineCode::Common;
constexpr LineCode R = LineCode::Removed;
constexpr LineCode A = LineCode::Added;

struct Case {
  const char* name;
  std::string original;
  std::string revised;
  std::vector<DiffLine> expected;
};

TEST(LineDiff, TextsSplitAtEveryLineBoundaryAndCompare) {
  const std::vector<Case> cases = {
      {"empty against empty", "", "", {}},
      {"identical", "a\nb\n", "a\nb\n", {{C, "a"}, {C, "b"}}},
      {"CR LF against LF", "a\r\nb\r\n", "a\nb", {{C, "a"}, {C, "b"}}},
      {"lone CR is a line end", "a\rb", "a\nb\n", {{C, "a"}, {C, "b"}}},
      {"one changed line", "x\ny\nz\n", "x\nY\nz\n", {{C, "x"}, {R, "y"}, {A, "Y"}, {C, "z"}}},
      {"original empty", "", "p\nq", {{A, "p"}, {A, "q"}}},
      {"revised empty", "p\nq\n", "", {{R, "p"}, {R, "q"}}},
      {"trailing blank lines", "a", "a\n\n\n", {{C, "a"}, {A, ""}, {A, ""}}},
      {"a lone newline is one empty line", "", "\n", {{A, ""}}},
      {"form feed breaks lines", "a\fb", "a\nb", {{C, "a"}, {C, "b"}}},
      {"U+2028 breaks lines", "a\u2028b\u2029c", "a\nb\nc", {{C, "a"}, {C, "b"}, {C, "c"}}},
      {"vertical tab, separators, NEL",
       "a\vb\x1c"
       "c\x1d"
       "d\x1e"
       "e\u0085f",
       "a\nb\nc\nd\ne\nf",
       {{C, "a"}, {C, "b"}, {C, "c"}, {C, "d"}, {C, "e"}, {C, "f"}}},
      {"lines that look like marks", "- x\n+ y", "- x\n? z", {{C, "- x"}, {R, "+ y"}, {A, "? z"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(diff_texts(c.original, c.revised), c.expected) << c.name;
  }
}

TEST(LineDiff, ChangedBlockListsRemovedLinesBeforeAddedLines) {
  EXPECT_EQ(diff_lines({"k", "a", "b", "c", "k2"}, {"k", "x", "y", "k2"}),
            (std::vector<DiffLine>{
                {C, "k"}, {R, "a"}, {R, "b"}, {R, "c"}, {A, "x"}, {A, "y"}, {C, "k2"}}));
}

// The lines of each side, in order, as the comparison lists them; fails the test when an
// added line precedes a removed one inside a changed block.
std::pair<std::vector<std::string>, std::vector<std::string>> sides_of(
    const std::vector<DiffLine>& d) {
  std::vector<std::string> left, right;
  bool added_in_block = false;
  for (const auto& line : d) {
    if (line.code != A) left.push_back(line.text);
    if (line.code != R) right.push_back(line.text);
    if (line.code == C) added_in_block = false;
    if (line.code == A) added_in_block = true;
    EXPECT_FALSE(line.code == R && added_in_block) << line.text;
  }
  return {left, right};
}

// Large inputs with few or no common lines (a long edit-script search) still give a
// comparison that lists both sides whole and in order.
TEST(LineDiff, LargeTextsWithFewOrNoCommonLinesKeepBothSides) {
  for (const auto& [lines, every] : std::vector<std::pair<int, int>>{{12000, 1}, {30000, 3}}) {
    std::vector<std::string> a, b;
    for (int i = 0; i < lines; ++i) {
      a.push_back("x" + std::to_string(i));
      b.push_back(i % every == 0 ? "y" + std::to_string(i) : "x" + std::to_string(i));
    }
    auto [left, right] = sides_of(diff_lines(a, b));
    EXPECT_EQ(left, a) << lines;
    EXPECT_EQ(right, b) << lines;
  }
}

// Over many random pairs: the common and removed lines rebuild the original, the common
// and added lines rebuild the revision, no added line precedes a removed one inside a
// block, and the number of changed lines is the smallest possible (from an LCS table).
TEST(LineDiff, RandomPairsKeepBothSidesInOrderWithAMinimalEdit) {
  std::mt19937 rng(7);
  auto random_lines = [&](int max_len) {
    std::vector<std::string> v(rng() % (max_len + 1));
    for (auto& s : v) s = std::string(1, static_cast<char>('a' + rng() % 3));
    return v;
  };
  for (int round = 0; round < 300; ++round) {
    auto a = random_lines(12), b = random_lines(12);
    auto d = diff_lines(a, b);
    auto [left, right] = sides_of(d);
    ASSERT_EQ(left, a) << "round " << round;
    ASSERT_EQ(right, b) << "round " << round;
    const size_t changed =
        std::count_if(d.begin(), d.end(), [](const DiffLine& l) { return l.code != C; });
    std::vector<std::vector<size_t>> lcs(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = a.size(); i-- > 0;)
      for (size_t j = b.size(); j-- > 0;)
        lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    ASSERT_EQ(changed, a.size() + b.size() - 2 * lcs[0][0]) << "round " << round;
  }
}

}  // namespace
