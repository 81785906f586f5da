// The search and replacement functions under the Find and Replace dialog, without a window:
// modes, wrapping, the scan's empty-match rule, templates, offsets in UTF-16 and the limits.
#include <gtest/gtest.h>
#include <time.h>

#include "find/replace_template.hpp"
#include "find/text_positions.hpp"
#include "find/text_search.hpp"

using namespace find;

namespace {

constexpr SearchMode kLiteral{false, false};
constexpr SearchMode kLiteralCase{false, true};
constexpr SearchMode kRegex{true, false};
constexpr SearchMode kRegexCase{true, true};

Text repeated_unit(TextView unit, int times) {
  Text out;
  for (int i = 0; i < times; ++i) out.append(unit);
  return out;
}

std::string name_of(SearchMode m) {
  return std::string(m.regex ? "regex" : "literal") + (m.case_sensitive ? "+case" : "");
}

TEST(FindNextPrev, WalkAndWrapInEveryMode) {
  struct Case {
    Text text, pattern;
    SearchMode mode;
    size_t from;  // start of Next / reference of Prev
    std::optional<Span> next, prev;
  };
  const Case cases[] = {
      // Two equal letters in four: Next walks 0-2, 2-4 and wraps; Prev wraps the other way.
      {u"aaaa", u"aa", kLiteral, 0, Span{0, 2}, Span{2, 4}},
      {u"aaaa", u"aa", kLiteral, 2, Span{2, 4}, Span{0, 2}},
      {u"aaaa", u"aa", kLiteral, 4, Span{0, 2}, Span{2, 4}},
      {u"aaaa", u"aa", kRegex, 2, Span{2, 4}, Span{0, 2}},
      {u"aaaa", u"aa", kRegex, 4, Span{0, 2}, Span{2, 4}},
      // Literal Next finds the occurrence that starts at its start, overlapping the one before
      // or not; a regular expression's Next and Prev walk the scan of the whole text, whose
      // matches are 0-2 and 2-4.
      {u"aaaa", u"aa", kLiteral, 1, Span{1, 3}, Span{0, 2}},
      {u"aaaa", u"aa", kRegex, 1, Span{2, 4}, Span{0, 2}},
      {u"aaaa", u"a", kRegex, 1, Span{1, 2}, Span{0, 1}},
      // A match of the scan that the base cuts is not a hit: the next one is.
      {u"subject to x", u"\\w+", kRegex, 3, Span{8, 10}, Span{0, 7}},
      {u"xab", u"a*(*COMMIT)b", kRegexCase, 1, std::nullopt, std::nullopt},
      // Case ignored or kept, in both modes.
      {u"Max max MAX", u"MAX", kLiteral, 1, Span{4, 7}, Span{0, 3}},
      {u"Max max MAX", u"MAX", kLiteralCase, 1, Span{8, 11}, Span{8, 11}},
      {u"Max max MAX", u"MAX", kRegex, 8, Span{8, 11}, Span{4, 7}},
      {u"Max max MAX", u"m.x", kRegexCase, 0, Span{4, 7}, Span{4, 7}},
      // A dot in literal text is a dot only, also with case ignored.
      {u"axb a.b", u"a.b", kLiteral, 0, Span{4, 7}, Span{4, 7}},
      {u"axb a.b", u"a.b", kRegex, 0, Span{0, 3}, Span{4, 7}},
      // The only occurrence is found again from anywhere.
      {u"one two", u"two", kLiteral, 7, Span{4, 7}, Span{4, 7}},
      {u"one two", u"t.o", kRegex, 7, Span{4, 7}, Span{4, 7}},
      // No occurrence, and the empty pattern: nothing.
      {u"one two", u"six", kLiteral, 0, std::nullopt, std::nullopt},
      {u"one two", u"s.x", kRegexCase, 0, std::nullopt, std::nullopt},
      {u"one two", u"", kRegex, 0, std::nullopt, std::nullopt},
      // An empty match is a hit of its own.
      {u"ab", u"x*", kRegex, 1, Span{1, 1}, Span{0, 0}},
      // Unicode case folding.
      {u"\u00c4PFEL \u00e4pfel", u"\u00e4pfel", kLiteral, 1, Span{6, 11}, Span{0, 5}},
      {u"k\u212a", u"K", kRegex, 1, Span{1, 2}, Span{0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(name_of(c.mode) + " from " + std::to_string(c.from));
    auto next = find_next(c.text, c.from, c.pattern, c.mode);
    auto prev = find_prev(c.text, c.from, c.pattern, c.mode);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(prev, c.prev);
  }
}

TEST(FindNextPrev, OffsetsAreUtf16UnitsAfterCharactersOutsideTheBmp) {
  // U+1F600 is two units, as Tk 8.6 counts it; the hit on the next line starts after it.
  const Text text = u"x\U0001F600ab\nab";
  auto hit = find_next(text, 5, u"a.", kRegex);
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, (Span{6, 8}));
  LineStarts lines(text);
  EXPECT_EQ(lines.index_of(hit->start), "2.0");
  EXPECT_EQ(lines.index_of(hit->end), "2.2");
  EXPECT_EQ(find_next(text, 0, u"\U0001F600a", kLiteral), (Span{1, 4}));
  // "." takes the whole pair as one character.
  EXPECT_EQ(find_next(text, 0, u"x.a", kRegexCase), (Span{0, 4}));
}

TEST(FindNextPrev, InvalidAndRunawayPatternsFail) {
  EXPECT_THROW(find_next(u"abc", 0, u"(ab", kRegex), PatternError);
  EXPECT_THROW(find_prev(u"abc", 0, u"[", kRegex), PatternError);
  // An invalid pattern fails even where there is nothing to search.
  EXPECT_THROW(find_next(u"", 0, u"a{2,1}", kRegex), PatternError);
  // The same texts are fine as literal text.
  EXPECT_EQ(find_next(u"x(ab", 0, u"(ab", kLiteral), (Span{1, 4}));

  // Catastrophic backtracking ends at the engine's limit for one start position or at the
  // search's budget instead of running for ages (bench/find_replace times it). The subjects hold
  // the pattern's last character, so the engine cannot rule them out early.
  Text runaway = Text(40, u'a') + u"cb!";
  EXPECT_THROW(find_next(runaway, 0, u"(a+)+b", kRegex), SearchBudgetError);
  EXPECT_THROW(replace_all(runaway, u"(a|aa)+!", u"", kRegex), SearchBudgetError);
}

// A pattern that backtracks a little at each of a long text's start positions stays under the
// engine's per-position limits (about 4 s of the engine's own time here); the whole search has
// a budget instead.
TEST(FindNextPrev, ARunawayOverAWholeLongTextFails) {
  Text model;
  // Work exponential in each line's length at every start position: far past the budget on
  // any machine, while no single position reaches the engine's own match limit.
  for (int i = 0; i < 100000; ++i) model += u"cost x1 y2 z3 w4 v5;\n";
  model += u"end";
  EXPECT_THROW(find_next(model, 0, u"(\\w+\\s*)+;$", kRegex), PatternError);
  EXPECT_THROW(find_prev(model, model.size(), u"(\\w+\\s*)+;$", kRegex), PatternError);
  EXPECT_THROW(replace_all(model, u"(\\w+\\s*)+;$", u"", kRegex), PatternError);
  // An ordinary search of the same text still runs to its end.
  EXPECT_EQ(find_next(model, 0, u"end$", kRegex), (Span{model.size() - 3, model.size()}));
  EXPECT_EQ(find_prev(model, 0, u"e\\w+\\Z", kRegexCase), (Span{model.size() - 3, model.size()}));
}

// The budget is the search's own CPU time: a valid search that backtracks a little at every
// start position of a long text (about half the budget) completes, a runaway one ends in
// SearchBudgetError, and a malformed pattern stays a plain PatternError.
TEST(SearchBudget, TheSearchsOwnCpuTimeDecidesTheOutcome) {
  Text model;
  for (int i = 0; i < 100000; ++i) model += i ? u"\ncost x1 y2 z3;" : u"cost x1 y2 z3;";
  const size_t last_line = model.size() - 14;
  Text expected = model.substr(0, last_line) + u"ok;";
  EXPECT_EQ(replace_all(model, u"(\\w+\\s*)+;$", u"ok;", kRegex), expected);
  EXPECT_EQ(find_prev(model, model.size(), u"(\\w+\\s*)+;$", kRegex),
            (Span{last_line, model.size()}));

  Text runaway = Text(20000, u'a') + u"!";
  EXPECT_THROW(replace_all(runaway, u"(a+)+$", u"", kRegex), SearchBudgetError);
  EXPECT_THROW(find_next(runaway, 0, u"(a+)+$", kRegexCase), SearchBudgetError);
  try {
    find_next(u"aaa", 0, u"(a+", kRegex);
    ADD_FAILURE() << "no error";
  } catch (const SearchBudgetError&) {
    ADD_FAILURE() << "a malformed pattern is not over budget";
  } catch (const PatternError&) {
    // the kind a malformed pattern gives
  }
}

// A repeat that reads to the end of a long line from every start position is work the
// engine's match limit does not count: inside a lookahead, where the engine cannot skip the
// positions it has read past, over one line of 160,000 letters without a digit, Next is
// refused as a runaway is, also possessive and behind leading options (the engine alone takes
// 4 to 10 s). On a line that has the digit, the same patterns find it.
TEST(SearchBudget, ALookaheadReadingToTheLineEndFromEveryPositionIsRefused) {
  Text line;
  for (int i = 0; i < 160000; ++i) line += static_cast<char16_t>(u'a' + i * 7 % 26);
  const Text with_digit = line.substr(0, 2000) + u"1";
  for (const char16_t* pattern :
       {u"(?=[a-z]*[01])", u"(?=[a-z]*+[01])", u"(*NO_JIT)(?=[a-z]*[01])",
        u"(*NO_START_OPT)(?=[a-z]*[01])", u"(*NO_JIT)(*NO_START_OPT)(?=[a-z]*+[01])"}) {
    SCOPED_TRACE(std::string(pattern, pattern + std::char_traits<char16_t>::length(pattern)));
    EXPECT_THROW(find_next(line, 0, pattern, kRegexCase), SearchBudgetError);
    EXPECT_EQ(find_next(with_digit, 0, Text(pattern) + u"\\d", kRegexCase), (Span{2000, 2001}));
  }
}

// A pattern that starts with a repeat, alone or in a group, has it read once for all the start
// positions inside what it read: over lines of 100,000 and 160,000 letters without a match it
// completes, the text left as it was, and a line that ends in a match gives it, with its
// groups. Where what follows the repeat reads to the line end again at each length the repeat
// takes, or (*NO_START_OPT) has the engine run the repeat from every start position, the search
// is refused as a runaway is (the engine alone runs for seconds to minutes), and on a short line
// finds what the engine finds.
TEST(SearchBudget, ALeadingRepeatOverLongLinesIsReadOnce) {
  Text line;
  for (int i = 0; i < 160000; ++i) line += static_cast<char16_t>(u'a' + i * 7 % 26);
  const Text hundred_k = line.substr(0, 100000);
  const Text three_lines = hundred_k + u"\n" + hundred_k + u"\n" + hundred_k;
  for (const char16_t* pattern : {u"[a-z]*[01]", u"[a-z]+[01]", u"[^;]*;", u"\\w+\\s*=", u".*[01]",
                                  u"[a-z]*?[01]", u"(\\w+)\\s*=", u"(?<key>[^;]*);"}) {
    SCOPED_TRACE(std::string(pattern, pattern + std::char_traits<char16_t>::length(pattern)));
    EXPECT_EQ(replace_all(line, pattern, u"!", kRegexCase), line);
    EXPECT_EQ(replace_all(three_lines, pattern, u"!", kRegexCase), three_lines);
  }
  EXPECT_EQ(replace_all(line + u"1;=", u"[a-z]*[01]", u"!", kRegexCase), u"!;=");
  // The group around the repeat is the one a user refers to.
  EXPECT_EQ(replace_all(three_lines + u"=1", u"(\\w+)=", u"<\\1>", kRegexCase),
            three_lines.substr(0, 200002) + u"<" + hundred_k + u">1");
  EXPECT_EQ(find_next(three_lines + u"0", 0, u".*[01]", kRegexCase),
            (Span{three_lines.size() - 100000, three_lines.size() + 1}));

  const Text short_line = line.substr(0, 2000) + u"1";
  struct Refused {
    const char16_t* pattern;
    Span on_short_line;
  };
  for (const Refused& c :
       {Refused{u"\\w*?(?=[a-z]*[01])", {0, 0}}, Refused{u"[a-z]{0,15}?(?=[a-z]*[01])", {0, 0}},
        Refused{u"[a-z]*(?=[a-z]*[01])", {0, 2000}}, Refused{u"(\\w*?)(?=[a-z]*+[01])", {0, 0}},
        Refused{u"(*NO_START_OPT)[a-z]*[01]", {0, 2001}}}) {
    SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
    EXPECT_THROW(find_next(line, 0, c.pattern, kRegexCase), SearchBudgetError);
    EXPECT_EQ(find_next(short_line, 0, c.pattern, kRegexCase), c.on_short_line);
  }
}

// The forms of the pattern a search runs (split into runs of start positions, or with the
// callout that holds it to its budget) leave the pattern's meaning alone: patterns
// whose end would take a closing parenthesis in, and those that look behind, pin the start or
// refer to a group, match as written, alone and behind a leading option item.
TEST(SearchBudget, ThePatternMatchesAsWritten) {
  struct Case {
    const char* name;
    Text text;
    Text pattern;
    size_t start;
    std::optional<Span> next;
  };
  const Case cases[] = {
      {"quoted to the end", u"xa)b", u"a\\Q)", 0, Span{1, 3}},
      {"extended-mode comment to the end", u"ab", u"(?x) b # the b", 0, Span{1, 2}},
      {"comment and quoting", u"a#b", u"(?x)\\Q#b", 0, Span{1, 3}},
      {"look-behind before the scan", u"bab", u"(?<=a)b", 0, Span{2, 3}},
      {"start of text only", u"ab ab", u"^ab", 3, Span{0, 2}},
      {"\\G follows the previous hit", u"bbab", u"\\Gb", 2, Span{0, 1}},
      {"back-reference keeps its number", u"xyy aa", u"(\\w)\\1", 3, Span{4, 6}},
      {"after a lone surrogate", Text(u"a") + char16_t(0xD800) + u"b", u"b", 0, Span{2, 3}},
      {"no hit", u"abc", u"d", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_next(c.text, c.start, c.pattern, kRegexCase), c.next);
    EXPECT_EQ(find_next(c.text, c.start, u"(*UCP)" + c.pattern, kRegexCase), c.next);
  }
}

// A unit that is not valid UTF-16 stops a dot, so a pattern that starts with `.*` finds its
// next match right behind one, mid-line, not at the next line start or further on.
TEST(ReplaceAll, AMatchStartsRightBehindAUnitThatIsNotValidUtf16) {
  const Text text = Text(100, u'a') + Text(1, char16_t(0xD800)) + Text(100, u'b') + u"1";
  const Text expected = u"<" + Text(100, u'a') + u"><>" + Text(1, char16_t(0xD800)) + u"<" +
                        Text(100, u'b') + u"1><>";
  for (const char16_t* pattern : {u".*", u".*+", u"(?<g>.*+)", u"\\w*+"}) {
    SCOPED_TRACE(std::string(pattern, pattern + std::char_traits<char16_t>::length(pattern)));
    EXPECT_EQ(replace_all(text, pattern, u"<\\g<0>>", kRegexCase), expected);
  }
}

// Every match of a text through the engine's interpreter: a call from each match's end must
// not read the text to its end again (over 320,000 letters that alone was past the budget),
// also where a template asks for the groups. A lone surrogate keeps the interpreter's own way.
TEST(ReplaceAll, TheInterpreterFindsEveryMatchOfALongTextWithinTheBudget) {
  Text lines, bracketed;
  for (int i = 0; i < 8000; ++i) {
    lines += u"abcdefghijklmnopqrstuvwxyzabcdefghijklm\n";
    bracketed +=
        u"<a><b><c><d><e><f><g><h><i><j><k><l><m><n><o><p><q><r><s><t><u><v><w><x><y><z>"
        u"<a><b><c><d><e><f><g><h><i><j><k><l><m>\n";
  }
  EXPECT_EQ(replace_all(lines, u"(*NO_JIT)\\w", u"<\\g<0>>", kRegexCase), bracketed);
  EXPECT_EQ(replace_all(lines, u"(*NO_JIT)(\\w)", u"<\\1>", kRegexCase), bracketed);
  const Text with_lone = u"ab" + Text(1, char16_t(0xDC01)) + u"c";
  EXPECT_EQ(replace_all(with_lone, u"(*NO_JIT)\\w", u"<\\g<0>>", kRegexCase),
            u"<a><b>" + Text(1, char16_t(0xDC01)) + u"<c>");
}

// One call of the engine tries many start positions; matches and the empty-match rule hold
// across a long text, also between the halves of a surrogate pair.
TEST(ReplaceAll, TheScanIsTheSameAcrossLongTexts) {
  Text pairs, expected = u"-";
  for (int i = 0; i < 30000; ++i) {
    pairs += u"\U0001F600";
    expected += u"\U0001F600-";
  }
  EXPECT_EQ(replace_all(pairs, u"x*", u"-", kRegex), expected);
  Text long_line(300000, u'a');
  long_line += u"b";
  EXPECT_EQ(replace_all(long_line, u"a+b", u"X", kRegex), u"X");
  Text halves;
  for (int i = 0; i < 50000; ++i) halves += u"ab ";
  Text swapped;
  for (int i = 0; i < 50000; ++i) swapped += u"ba ";
  EXPECT_EQ(replace_all(halves, u"(a)(b)", u"\\2\\1", kRegex), swapped);
  EXPECT_EQ(find_next(halves, 4, u"^ab", kRegex), (Span{0, 2}));
}

// After an empty match the scan asks for a match that is not empty at the same place or any
// match further on, in one call; a lone surrogate beside the place changes nothing: every word
// boundary of the text is replaced, those before the surrogate too.
TEST(ReplaceAll, EveryEmptyMatchIsFoundBesideALoneSurrogate) {
  const Text lone(1, char16_t(0xDC01));
  const Text text = u"ab;c de;f" + lone + u"ghi";
  // The compiled matcher takes no boundary between "f" and the surrogate, the interpreter one.
  EXPECT_EQ(replace_all(text, u"\\b", u"|", kRegexCase), u"|ab|;|c| |de|;|f" + lone + u"|ghi|");
  EXPECT_EQ(replace_all(text, u"(*NO_JIT)\\b", u"|", kRegexCase),
            u"|ab|;|c| |de|;|f|" + lone + u"|ghi|");
  // The compiled matcher starts no match at the surrogate itself.
  EXPECT_EQ(replace_all(u"a" + lone + u"b", u"x*", u"-", kRegexCase), u"-a" + lone + u"-b-");
  EXPECT_EQ(find_prev(text, 9, u"\\b", kRegexCase), (Span{8, 8}));
}

// Searches the engine ends quickly are not refused, however long their text: its start-up
// optimisations, which find there is nothing to find or pass over what a repeat read, are
// kept; each of these takes a few milliseconds at most plainly, but the last.
TEST(SearchBudget, QuickSearchesOverLongLinesAreNotRefused) {
  Text letters;
  for (int i = 0; i < 120000; ++i) letters += static_cast<char16_t>(u'e' + i * 7 % 20);
  const Text thirty_k = letters.substr(0, 30000);
  EXPECT_EQ(replace_all(thirty_k, u"(.+)(c)|d", u"!", kRegexCase), thirty_k);
  EXPECT_EQ(find_prev(thirty_k, 0, u"(.+)(c)|d", kRegexCase), std::nullopt);
  const Text line = letters.substr(0, 112000);
  EXPECT_EQ(replace_all(line, u"\\w+[^\\n]++;", u"!", kRegexCase), line);
  // The same line ending in ";" has the engine reread the rest of it at each length the first
  // repeat gives back, at each start position (some 7 s plainly): refused as a runaway is.
  for (const char16_t* pattern : {u"\\w+[^\\n]++;", u"(?i)[a-z]\\w+[^\\n]++;", u"(?:\\w*)[^\\n]*+;",
                                  u"(*NO_JIT)\\w+[^\\n]++;"}) {
    SCOPED_TRACE(std::string(pattern, pattern + std::char_traits<char16_t>::length(pattern)));
    EXPECT_THROW(replace_all(line + u";", pattern, u"!", kRegexCase), SearchBudgetError);
  }
  Text returns;
  for (int i = 0; i < 30250; ++i) returns += u"ab\r\n";
  EXPECT_EQ(find_prev(returns, returns.size(), u"\\r?", kRegexCase),
            (Span{returns.size() - 1, returns.size() - 1}));
  EXPECT_EQ(replace_all(letters, u"\\p{L}*", u"!", kRegexCase), u"!!");
  // Work the engine does in full (a fourth of the budget or so here), which is not refused.
  const Text ten_k(10000, u'a');
  const Text three = ten_k + u"\n" + ten_k + u"\n" + ten_k + u"=zz";
  EXPECT_EQ(find_next(three, 0, u"(\\w+)=\\1", kRegexCase), std::nullopt);
  EXPECT_EQ(replace_all(three, u"(\\w+)=\\1", u"!", kRegexCase), three);
}

// The thread's CPU time a search may take before it ends in the box or its answer: the budget
// and a margin. Under AddressSanitizer the search's own code (the callout, the retries) runs
// instrumented, so the margin is wider there.
#ifdef __SANITIZE_ADDRESS__
constexpr double kWithinBudgetMs = 5000;
#else
constexpr double kWithinBudgetMs = 2500;
#endif

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Shapes that make the engine reread a long line at each length a repeat gives back, at one
// start position, or read to its end from every position: whatever leads the repeat (a group,
// a bounded repeat, an alternation, a lookahead), each ends in the box or its answer within the
// budget, over lines of 112,000 and 300,000 characters, with and without a ";" at the end.
// Where the engine alone ends the search at once, the answer is given. A quick search that rereads
// a line once a word is answered.
TEST(SearchBudget, EveryShapeEndsWithinTheBudget) {
  struct Shape {
    const char16_t* pattern;
    // The engine alone refuses the line of 112,000 without ";" at once (it looks for the ";"
    // the pattern needs in the line's first few thousand characters only).
    bool quick_without_semicolon;
  };
  const Shape shapes[] = {{u"(\\w+)[^\\n]++;", true},
                          {u"x?\\w+[^\\n]++;", true},
                          {u"x|\\w+[^\\n]++;", false},
                          {u"(?=\\w*\\d)", false}};
  Text letters;
  for (int i = 0; i < 300000; ++i) letters += static_cast<char16_t>(u'a' + i * 7 % 26);
  for (const Shape& shape : shapes) {
    for (size_t length : {size_t{112000}, size_t{300000}}) {
      for (bool semicolon : {false, true}) {
        const Text line =
            semicolon ? letters.substr(0, length - 1) + u";" : letters.substr(0, length);
        SCOPED_TRACE(std::string(shape.pattern, shape.pattern + std::char_traits<char16_t>::length(
                                                                    shape.pattern)) +
                     " over " + std::to_string(length) + (semicolon ? " with ;" : " without ;"));
        const double began = thread_cpu_ms();
        const bool quick = !semicolon && length == 112000 && shape.quick_without_semicolon;
        bool boxed = false;
        try {
          const Text replaced = replace_all(line, shape.pattern, u"!", kRegexCase);
          if (quick) {
            EXPECT_EQ(replaced, line);
          }
        } catch (const SearchBudgetError&) {
          boxed = true;
        }
        EXPECT_LE(thread_cpu_ms() - began, kWithinBudgetMs);
        if (quick) {
          EXPECT_FALSE(boxed);
        }
      }
    }
  }
  // The plain loop ends this in a millisecond or two: every word's reread stops at the line's
  // end, which the engine has seen.
  const Text words = repeated_unit(u"ab;cd ", 18667);
  const double began = thread_cpu_ms();
  EXPECT_EQ(replace_all(words, u"\\w+[^\\n]++;", u"!", kRegexCase), words);
  EXPECT_EQ(find_prev(words, words.size(), u"\\w+[^\\n]++;", kRegexCase), std::nullopt);
  EXPECT_EQ(find_next(words, words.size() / 2, u"\\w+[^\\n]++;", kRegexCase), std::nullopt);
  EXPECT_LE(thread_cpu_ms() - began, kWithinBudgetMs);
}

TEST(ReplaceAll, PythonSubstitutionRules) {
  struct Case {
    const char* name;
    Text pattern, replacement, text;
    SearchMode mode;
    Text expected;
  };
  const Case cases[] = {
      {"each a doubled once", u"a", u"aa", u"banana", kLiteral, u"baanaanaa"},
      {"template read literally", u"x", u"\\1", u"x X", kLiteral, u"\\1 \\1"},
      {"case ignored by default", u"RIR", u"rir", u"RIR rir Rir", kLiteral, u"rir rir rir"},
      {"exact case", u"RIR", u"rir", u"RIR rir Rir", kLiteralCase, u"rir rir Rir"},
      {"literal metacharacters", u"a.b*", u"!", u"a.b* axbb", kLiteral, u"! axbb"},
      {"empty matches", u"x*", u"-", u"abxd", kRegex, u"-a-b--d-"},
      {"empty after empty", u"a|", u"-", u"baab", kRegex, u"-b---b-"},
      {"group references", u"(\\w+)@(\\w+)", u"\\2 at \\1", u"joe@home, ann@work", kRegex,
       u"home at joe, work at ann"},
      {"unset group is empty", u"(a)|b", u"[\\1]", u"ab", kRegex, u"[a][]"},
      {"named group", u"(?P<w>o+)", u"<\\g<w>>", u"foo boo", kRegex, u"f<oo> b<oo>"},
      {"group 0", u"o+", u"<\\g<0>>", u"foo", kRegex, u"f<oo>"},
      {"escapes", u"a", u"\\n\\t\\\\", u"ba", kRegex, u"b\n\t\\"},
      {"octal escapes", u"(b)", u"\\101\\1\\0x", u"abc", kRegex, Text(u"aAb") + u'\0' + u"xc"},
      {"other escape kept", u"b", u"\\-", u"abc", kRegex, u"a\\-c"},
      {"dollar before the final newline", u"$", u"!", u"a\nb\n", kRegex, u"a\nb!\n!"},
      {"no multi-line", u"^", u">", u"a\nb", kRegex, u">a\nb"},
      {"dot stops at newlines", u".", u"_", u"a\nb", kRegex, u"_\n_"},
      {"Unicode digits", u"\\d+", u"#", u"x\u06634y", kRegex, u"x#y"},
      {"no match keeps the text", u"zz", u"!", u"abc", kRegex, u"abc"},
      {"pairs kept whole", u"\U0001F600", u"?", u"a\U0001F600b", kLiteral, u"a?b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replace_all(c.text, c.pattern, c.replacement, c.mode), c.expected);
  }
}

TEST(ReplaceAll, InvalidTemplatesFail) {
  const Text templates[] = {u"\\1", u"\\g<2>", u"\\g<nope>", u"\\g<>",  u"\\g<1",
                            u"\\q", u"end\\",  u"\\400",     u"\\g<-1>"};
  for (const Text& t : templates) {
    SCOPED_TRACE(std::string(t.begin(), t.end()));
    EXPECT_THROW(replace_all(u"x", u"x", t, kRegex), PatternError);
  }
  // The pattern's own group makes "\1" valid; "\12" then asks for group 12.
  EXPECT_EQ(replace_all(u"x", u"(x)", u"\\1\\1", kRegex), u"xx");
  EXPECT_THROW(replace_all(u"x", u"(x)", u"\\12", kRegex), PatternError);
}

TEST(ReplaceFirst, OnlyTheFirstMatchOfTheSegmentItself) {
  EXPECT_EQ(replace_first(u"MAX max", u"max", u"min", kRegex), u"min max");
  EXPECT_EQ(replace_first(u"MAX max", u"max", u"min", kRegexCase), u"MAX min");
  // Anchors see the segment only.
  EXPECT_EQ(replace_first(u"ab", u"^b|b$", u"!", kRegex), u"a!");
  EXPECT_EQ(replace_first(u"ab", u"zz", u"!", kRegex), u"ab");
  // An empty pattern matches at the start, as the engine takes it.
  EXPECT_EQ(replace_first(u"ab", u"", u"!", kRegex), u"!ab");
  EXPECT_THROW(replace_first(u"ab", u"a", u"\\1", kRegex), PatternError);
}

TEST(LineStarts, IndicesAndOffsets) {
  const Text text = u"first line\nsecond\n\nlast";
  LineStarts lines(text);
  struct Case {
    const char* index;
    size_t offset;
  };
  const Case round_trips[] = {{"1.0", 0},  {"1.10", 10}, {"2.0", 11}, {"2.5", 16},
                              {"3.0", 18}, {"4.0", 19},  {"4.4", 23}};
  for (const Case& c : round_trips) {
    EXPECT_EQ(lines.offset_of(c.index), c.offset) << c.index;
    EXPECT_EQ(lines.index_of(c.offset), c.index) << c.offset;
  }
  // Past a line's end, past the text, and texts that are no index.
  const Case clamped[] = {{"2.99", 17}, {"9.0", 23}, {"", 0},   {"end", 0},
                          {"1.x", 0},   {"0.4", 0},  {"2.", 0}, {"-1.2", 0}};
  for (const Case& c : clamped) EXPECT_EQ(lines.offset_of(c.index), c.offset) << c.index;
  EXPECT_EQ(lines.index_of(99), "4.4");
}

}  // namespace
