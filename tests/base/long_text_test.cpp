/*
 * Tests fold_long_lines, shorten_middle and cut_short, which all count code points rather than
 * bytes. The fixed cases use a limit of 10. Random text is checked with two helpers: one bounds
 * every line, and one takes the inserted breaks out again so the result can be compared with the
 * input.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/long_text.hpp"
#include "base/text.hpp"

namespace {

// Every line of `text` has at most `limit` code points.
bool lines_within(const std::string& text, std::size_t first_column, std::size_t limit) {
  // Counting starts at first_column, since the text's first line continues one that already holds
  // that many code points.
  std::size_t col = first_column;
  for (char ch : text) {
    if (ch == '\n') {
      col = 0;
    } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80 && ++col > limit) {
      return false;
    }
  }
  return true;
}

// The text with the inserted breaks taken out again.
std::string without_breaks(const std::string& folded, const std::string& original) {
  std::string out;
  std::size_t j = 0;
  for (char ch : folded) {
    // A newline that the original lacks at the same position is an inserted break. j advances only
    // on kept bytes, so later positions stay aligned.
    if (ch == '\n' && (j >= original.size() || original[j] != '\n')) continue;
    out += ch;
    ++j;
  }
  return out;
}

// In the continued line, column 7 at limit 10 leaves room for only three code points before the
// first break.
TEST(LongText, FoldBreaksAtALateSpaceElseAtTheLimit) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t column;
    std::string folded;
  } cases[] = {
      {"short lines stay", "abc def\nghij", 0, "abc def\nghij"},
      {"exactly the limit stays", "abcdefghij", 0, "abcdefghij"},
      {"late space", "abcdefg hijkl", 0, "abcdefg \nhijkl"},
      {"early space is too far back", "ab cdefghijkl", 0, "ab cdefghi\njkl"},
      {"no space", "abcdefghijklmnopqrstuvwxy", 0, "abcdefghij\nklmnopqrst\nuvwxy"},
      {"continued line", "abcdef", 7, "abc\ndef"},
      {"a newline resets", "abcdefghi\nabcdefghi", 0, "abcdefghi\nabcdefghi"},
      {"multi-byte characters count once",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80",
       0,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n"
       "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(base::fold_long_lines(c.text, c.column, 10), c.folded) << c.name;
}

TEST(LongText, FoldedRandomTextKeepsEveryCharacterAndBoundsEveryLine) {
  std::mt19937 rng(12);
  const char* pieces[] = {"a", "b", " ", "\n", "\xC3\xA9", "\xE2\x80\xA2", "\xF0\x9F\x98\x80"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int n = std::uniform_int_distribution<int>(0, 400)(rng);
    for (int i = 0; i < n; ++i) {
      int k = std::uniform_int_distribution<int>(0, 6)(rng);
      // Turns seven in eight newlines into "a", so that most lines run past the limit.
      if (k == 3 && rng() % 8) k = 0;  // long lines are the point
      text += pieces[k];
    }
    const std::size_t limit = std::uniform_int_distribution<std::size_t>(1, 40)(rng);
    const std::size_t column = std::uniform_int_distribution<std::size_t>(0, 50)(rng);
    std::string folded = base::fold_long_lines(text, column, limit);
    EXPECT_TRUE(base::valid_utf8(folded));
    // When column is at or past limit, any character before the first newline fails this check, so
    // the fold must break at once.
    EXPECT_TRUE(lines_within(folded, column, std::max(limit, column))) << text;
    EXPECT_EQ(without_breaks(folded, text), text);
  }
}

TEST(LongText, ShortenMiddleKeepsBothEndsWithinTheLimit) {
  EXPECT_EQ(base::shorten_middle("short", 10), "short");
  // 26 letters at 15: five kept at each end around the five-character " ... " marker, 5 + 5 + 5 =
  // 15.
  EXPECT_EQ(base::shorten_middle("abcdefghijklmnopqrstuvwxyz", 15), "abcde ... vwxyz");
  // Counted in code points, never cut inside a character.
  EXPECT_EQ(base::shorten_middle("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 6),
            "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  // Eight two-byte code points at 7: one from each end plus the marker make 7.
  EXPECT_EQ(
      base::shorten_middle("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 7),
      "\xC3\xA9 ... \xC3\xA9");
  std::string huge(1 << 20, 'x');
  EXPECT_EQ(base::length(base::shorten_middle(huge, 2000)), 2000u);
}

}  // namespace

TEST(LongText, CutShortKeepsTheFirstCodePointsAndAddsTheMarkerOutsideTheLimit) {
  EXPECT_EQ(base::cut_short("short", 5, "..."), "short");
  // The marker goes after the kept code points and is not counted in the limit; at 0 only the
  // marker remains.
  EXPECT_EQ(base::cut_short("abcdefgh", 5, "..."), "abcde...");
  EXPECT_EQ(base::cut_short("\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\u2026"), "\xC3\xA9\xC3\xA9\u2026");
  EXPECT_EQ(base::cut_short("abc", 0, "..."), "...");
}
