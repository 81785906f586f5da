// The window-free rules of highlighting: offsets to text indices, the syntax messages, the
// data editor's keyword and number rules, chunked tag calls and the lines a pass redoes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "highlight/data_rules.hpp"
#include "highlight/line_tags.hpp"
#include "highlight/syntax_message.hpp"
#include "highlight/tag_chunks.hpp"
#include "highlight/text_index.hpp"

namespace {

using highlight::LineIndex;

// Each case checks the LineIndex table and the direct count index_from_pos against the same Tk
// index. An offset below zero clamps to 1.0, and one past the end clamps to the start of the line
// after the last break: 99 in "ab\ncd\n" gives 3.0.
TEST(TextIndex, OffsetsBecomeLineAndColumnWithClamping) {
  struct Case {
    std::string code;
    long pos;
    std::string index;
  };
  const std::string astral = "\xF0\x9F\x98\x80";  // one character, two Tk characters
  // Offsets count Tk characters, not bytes. In "é=1\nx\n" the two-byte é is one column, so offset
  // 3 is 1.3 and offset 4 is 2.0. In astral + "x\ny\n", x sits at offset 2 and the break at 3, so
  // offset 4 is 2.0.
  const std::vector<Case> cases = {
      {"ab\ncd\n", 2, "1.2"},
      {"ab\ncd\n", 3, "2.0"},
      {"ab\ncd\n", 4, "2.1"},
      {"ab\ncd\n", 6, "3.0"},
      {"ab\ncd\n", -5, "1.0"},
      {"ab\ncd\n", 99, "3.0"},
      {"\n", 0, "1.0"},
      {"\n", 1, "2.0"},
      {"é=1\nx\n", 3, "1.3"},
      {"é=1\nx\n", 4, "2.0"},
      {astral + "x\ny\n", 2, "1.2"},
      {astral + "x\ny\n", 3, "1.3"},
      {astral + "x\ny\n", 4, "2.0"},
      {"a\n" + astral + "\n", 4, "2.2"},
      {"a\n" + astral + "\n", 5, "3.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineIndex(c.code).index(c.pos), c.index) << c.code << " @" << c.pos;
    EXPECT_EQ(highlight::index_from_pos(c.code, c.pos), c.index) << c.code << " @" << c.pos;
  }
}

// The texts cover a single break, blank lines, astral characters, a text with no final break and a
// text of breaks only.
TEST(TextIndex, TableAndDirectCountAgreeOnEveryOffset) {
  const std::vector<std::string> texts = {"\n", "int n = 3;\n\nfloat x;\n",
                                          "é\n\xF0\x9F\x98\x80\xF0\x9F\x98\x80z\n\n\nq",
                                          "no final break", "\n\n\n"};
  for (const std::string& text : texts) {
    LineIndex table(text);
    // Offsets run from three below zero to three past the length, so clamping at both ends must
    // agree too.
    for (long pos = -3; pos <= table.length() + 3; ++pos)
      EXPECT_EQ(table.index(pos), highlight::index_from_pos(text, pos)) << text << " @" << pos;
  }
}

// Only the text before the first line break is kept, and \r, \r\n and U+2028 all count as breaks.
// An empty text becomes "Unknown syntax error", while a text that starts with a break leaves
// nothing after the colon.
TEST(SyntaxMessage, NamesCheckLineAndFirstLineOfTheError) {
  struct Case {
    const char* prefix;
    long line;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"Lexer Error on line ", 3, "Expected a digit, found 'x'",
       "Lexer Error on line 3: Expected a digit, found 'x'"},
      {"Parser Error on line ", 12, "first\nsecond", "Parser Error on line 12: first"},
      {"Parser Error on line ", 1, "", "Parser Error on line 1: Unknown syntax error"},
      {"Lexer Error on line ", 2, "\nafter a break", "Lexer Error on line 2: "},
      {"Lexer Error on line ", 4, "carriage\rreturn", "Lexer Error on line 4: carriage"},
      {"Lexer Error on line ", 4, "crlf\r\nnext", "Lexer Error on line 4: crlf"},
      {"Lexer Error on line ", 5, "sep\xE2\x80\xA8next", "Lexer Error on line 5: sep"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(highlight::syntax_error_message(c.prefix, c.line, c.text), c.message) << c.text;
}

// nullopt passes through and whitespace at both ends is trimmed. The cut is at the first " Hint:",
// and only when there is none at a "\nHint:". A bare "Hint:" at the start, preceded by neither a
// space nor a break, is kept.
TEST(SyntaxMessage, StripHintCutsAtTheFirstMarkerTriedInOrder) {
  struct Case {
    std::optional<std::string> in;
    std::optional<std::string> out;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {"", ""},
      {"  Parser Error on line 2: x  \n", "Parser Error on line 2: x"},
      {"Parser Error on line 2: bad  Hint: add ';'", "Parser Error on line 2: bad"},
      {"bad\nHint: add ';'", "bad"},
      // " Hint:" decides even though the line-break marker comes first.
      {"a\nHint: one Hint: two", "a\nHint: one"},
      {"no hint here", "no hint here"},
      {"Hint:x", "Hint:x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(highlight::strip_hint(c.in), c.out) << c.in.value_or("<none>");
}

TEST(SyntaxMessage, NamesALineOnlyAsAWholeNumber) {
  EXPECT_TRUE(highlight::names_line("Parser Error on line 3: x", 3));
  EXPECT_TRUE(highlight::names_line("Parser Error on line 3", 3));
  EXPECT_FALSE(highlight::names_line("Parser Error on line 12: x", 1));
  EXPECT_TRUE(highlight::names_line("line 12 and then line 1: x", 1));
  EXPECT_FALSE(highlight::names_line("Parser Error on line 3: x", 4));
  EXPECT_FALSE(highlight::names_line("Line 3", 3));
}

// "line.column" texts of the spans, for readable comparisons.
std::vector<std::string> spans_text(const std::string& code,
                                    const std::vector<highlight::Span>& spans) {
  // Both ends of every span go through the same table, so a span is shown as "start-end" in Tk
  // indices.
  LineIndex index(code);
  std::vector<std::string> out;
  for (auto [a, b] : spans) out.push_back(index.index(a) + "-" + index.index(b));
  return out;
}

// The result always holds three rules in the order PARAM, SET, BOOLEAN. A keyword must match case
// for case, and it must not touch a letter, digit or underscore in any script on either side.
// Comments and strings are not skipped. An emoji or an invalid byte on its left does not block a
// match.
TEST(DataRules, KeywordsAreWholeWordsInUnicodeAndCaseKept) {
  struct Case {
    std::string code;
    std::vector<std::string> param;
  };
  const std::vector<Case> cases = {
      {"param n = 3;", {"1.0-1.5"}},
      {"éparam", {}},
      {"_param", {}},
      {"Param PARAM", {}},
      {"param2", {}},
      {"param.", {"1.0-1.5"}},
      {"x = [param]", {"1.5-1.10"}},
      {"// param in a comment\n\"param\"", {"1.3-1.8", "2.1-2.6"}},
      {"paramparam param", {"1.11-1.16"}},
      {"\xF0\x9F\x98\x80param", {"1.2-1.7"}},
      // Invalid UTF-8 is no word character and matches nothing.
      {"\xFFparam\xC0\x80 param\xE2\x82", {"1.1-1.6", "1.8-1.13"}},
  };
  for (const Case& c : cases) {
    auto found = highlight::data_keyword_spans(c.code);
    // Three rules are expected even for texts with no keyword at all.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_STREQ(found[0].tag, "PARAM");
    EXPECT_EQ(spans_text(c.code, found[0].spans), c.param) << c.code;
  }
  // One text serves both the SET and the BOOLEAN rules: "[set]" and "set." match, and each is
  // bounded by punctuation.
  auto found = highlight::data_keyword_spans("[set] true false set. true");
  EXPECT_STREQ(found[1].tag, "SET");
  EXPECT_EQ(spans_text("[set] true false set. true", found[1].spans),
            (std::vector<std::string>{"1.1-1.4", "1.17-1.20"}));
  EXPECT_STREQ(found[2].tag, "BOOLEAN");
  // Every "true" first, then every "false".
  EXPECT_EQ(spans_text("[set] true false set. true", found[2].spans),
            (std::vector<std::string>{"1.6-1.10", "1.22-1.26", "1.11-1.16"}));
}

// A number is matched even inside a word ("x12"). It has at most one fractional part, which needs
// a digit after the point. There is no sign or exponent: "-2.50e3" gives only "2.50" and "3".
// Decimal digits of any script count, and invalid byte sequences split numbers apart.
TEST(DataRules, NumbersNeedNoWordBoundary) {
  struct Case {
    std::string code;
    std::vector<std::string> numbers;
  };
  const std::vector<Case> cases = {
      {"x12", {"1.1-1.3"}},
      {"1.2.3", {"1.0-1.3", "1.4-1.5"}},
      {"5.", {"1.0-1.1"}},
      {"param n = 7;", {"1.10-1.11"}},
      {"-2.50e3", {"1.1-1.5", "1.6-1.7"}},
      {"\xD9\xA3\xD9\xA4", {"1.0-1.2"}},  // Arabic-Indic digits are decimal digits
      {"é 42", {"1.2-1.4"}},
      {"none", {}},
      {"1\xFF"
       "2 \xE2\x82"
       "42\xED\xA0\x80"
       "7",
       {"1.0-1.1", "1.2-1.3", "1.5-1.7", "1.8-1.9"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spans_text(c.code, highlight::data_number_spans(c.code)), c.numbers) << c.code;
}

// The indices come as start and end pairs, so 2000 indices are 1000 tokens. Each call gets the
// tag, a pointer to the first index of its chunk and a count. An empty list makes no call.
TEST(TagChunks, CallsCarryAtMostTwoThousandIndicesInWholePairs) {
  struct Call {
    std::string tag;
    size_t count;
    std::string first;
  };
  // The indices are their own positions written out, so the first index of each call shows where
  // its chunk begins: "2000" and "4000" for the second and third calls.
  auto record = [](size_t n) {
    std::vector<std::string> indices;
    for (size_t i = 0; i < n; ++i) indices.push_back(std::to_string(i));
    std::vector<Call> calls;
    highlight::add_tag_in_chunks(
        "NAME", indices, [&](const std::string& tag, const std::string* first, size_t count) {
          calls.push_back({tag, count, *first});
        });
    return calls;
  };
  auto calls = record(5000);  // 2,500 tokens
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].count, 2000u);
  EXPECT_EQ(calls[1].count, 2000u);
  EXPECT_EQ(calls[2].count, 1000u);
  EXPECT_EQ(calls[1].first, "2000");
  EXPECT_EQ(calls[2].first, "4000");
  EXPECT_EQ(calls[0].tag, "NAME");
  EXPECT_EQ(record(2000).size(), 1u);
  EXPECT_EQ(record(2).size(), 1u);
  EXPECT_TRUE(record(0).empty());
}

TEST(LineTags, RangesSplitIntoPiecesPerLine) {
  std::string code = "ab\ncdef\ng\n";
  LineIndex index(code);
  highlight::LineTagsBuilder builder(index);
  // Adds take a tag and start and end offsets into the whole text; lines and columns come from the
  // index.
  builder.add(1, 0, 2);   // ab
  builder.add(2, 1, 5);   // "b\ncd" across a line break
  builder.add(3, 4, 4);   // empty: nothing
  builder.add(4, -3, 1);  // clamped to the start
  highlight::LineTags tags = builder.build(true);
  // The text has three breaks, so it has four lines, the last of them empty.
  ASSERT_EQ(tags.lines(), 4u);
  using highlight::Piece;
  using highlight::THROUGH_LINE_BREAK;
  // The range crossing the break ends its first piece with THROUGH_LINE_BREAK and goes on at
  // column 0 of the next line. The clamped range starts at 0.
  EXPECT_EQ(std::vector<Piece>(tags.line(0).begin(), tags.line(0).end()),
            (std::vector<Piece>{{4, 0, 1}, {1, 0, 2}, {2, 1, THROUGH_LINE_BREAK}}));
  EXPECT_EQ(std::vector<Piece>(tags.line(1).begin(), tags.line(1).end()),
            (std::vector<Piece>{{2, 0, 2}}));
  EXPECT_TRUE(tags.line(2).empty());
  EXPECT_TRUE(tags.line(3).empty());
}

// Pieces of a text whose every line holds one token of the given tag.
highlight::LineTags one_piece_per_line(const std::vector<int>& tags_of_lines) {
  std::string code;
  // Each line is "x\n", two characters, so the token of line i covers offsets 2i to 2i+1.
  for (size_t i = 0; i < tags_of_lines.size(); ++i) code += "x\n";
  LineIndex index(code);
  highlight::LineTagsBuilder builder(index);
  for (size_t i = 0; i < tags_of_lines.size(); ++i)
    if (tags_of_lines[i] >= 0) builder.add(tags_of_lines[i], 2 * i, 2 * i + 1);
  return builder.build();
}

TEST(LineTags, APassRedoesTouchedLinesAndLinesWhoseColoursChanged) {
  // Five lines of "x\n" make six lines, counting the empty one after the last break. The ranges
  // below are inclusive line pairs from 0, so {0, 5} is every line.
  auto applied = one_piece_per_line({1, 2, 3, 4, 5});
  highlight::LineOrigins origins;
  // Nothing known: every line.
  EXPECT_EQ(highlight::lines_to_redo(applied, origins, applied),
            (std::vector<std::pair<size_t, size_t>>{{0, 5}}));

  origins.reset(6);
  // Origins reset to the same line count with equal pieces mean nothing to redo.
  EXPECT_TRUE(highlight::lines_to_redo(applied, origins, applied).empty());

  // A line break typed in line 3: lines 2..4 touched (the line before counts), the rest moved.
  origins.edit(3, 1, 2);
  auto wanted = one_piece_per_line({1, 2, 3, -1, 4, 5});
  EXPECT_EQ(highlight::lines_to_redo(applied, origins, wanted),
            (std::vector<std::pair<size_t, size_t>>{{1, 3}}));

  // An untouched line whose colours changed (a comment opened above it) is redone too.
  origins.reset(6);
  auto recoloured = one_piece_per_line({1, 2, 7, 4, 5});
  EXPECT_EQ(highlight::lines_to_redo(applied, origins, recoloured),
            (std::vector<std::pair<size_t, size_t>>{{2, 2}}));

  // A line count that does not fit the edits seen: every line.
  origins.reset(6);
  // This edit claims two more lines, but the pieces still have six lines, so the counts disagree.
  origins.edit(1, 1, 3);
  EXPECT_EQ(highlight::lines_to_redo(applied, origins, applied),
            (std::vector<std::pair<size_t, size_t>>{{0, 5}}));

  origins.reset(6);
  origins.lose_track();
  // Once track is lost, the whole text comes back as one range.
  EXPECT_EQ(highlight::lines_to_redo(applied, origins, applied).size(), 1u);
}

}  // namespace
