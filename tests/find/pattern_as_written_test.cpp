// Every way a search can go finds what the pattern as written finds: a table of the pattern
// language's constructs, each searched plainly, behind a branch that sends the search past its
// quick try into the scanner, and behind a verb that sends it to the counted way, with and
// without work past the quick try at each position, by Next and Prev from every hit, Replace and
// Replace All, against an oracle that calls the engine's interpreter from each scan position with
// no prefix, no callouts and no budget.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <gtest/gtest.h>
#include <pcre2.h>

#include <string>
#include <vector>

#include "find/text_search.hpp"

using namespace find;

namespace {

// The scan of `text` by `pattern` compiled as Pattern compiles a regular expression, run by
// the interpreter: the first match from 0, then from each match's end, an empty match not
// allowed where the one before was empty too.
std::vector<Span> as_written(TextView text, TextView pattern, bool case_sensitive) {
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP | PCRE2_ALT_BSUX;
  if (!case_sensitive) options |= PCRE2_CASELESS;
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &error, &offset, context);
  pcre2_compile_context_free(context);
  std::vector<Span> spans;
  if (!code) {
    ADD_FAILURE() << "the oracle cannot compile the pattern";
    return spans;
  }
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  size_t from = 0;
  uint32_t match_options = 0;
  while (from <= text.size()) {
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                         match_options, data, nullptr);
    if (rc < 0) {
      EXPECT_EQ(rc, PCRE2_ERROR_NOMATCH) << "the oracle failed";
      break;
    }
    const size_t* ov = pcre2_get_ovector_pointer(data);
    spans.push_back({ov[0], ov[1]});
    match_options = ov[0] == ov[1] ? PCRE2_NOTEMPTY_ATSTART : 0;
    from = ov[1];
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return spans;
}

// `text` with each span put in brackets, as Replace All by "[\g<0>]" writes it.
Text bracketed(TextView text, const std::vector<Span>& spans) {
  Text out;
  size_t copied = 0;
  for (const Span& s : spans) {
    out.append(text.substr(copied, s.start - copied)).append(u"[");
    out.append(text.substr(s.start, s.end - s.start)).append(u"]");
    copied = s.end;
  }
  return out.append(text.substr(copied));
}

std::string narrow(TextView text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

Text repeated(TextView unit, int times) {
  Text out;
  for (int i = 0; i < times; ++i) out.append(unit);
  return out;
}

struct Construct {
  const char* name;
  Text pattern;
  Text text;
  bool case_sensitive = true;
  // Options that lead the pattern: the routes below go after them.
  bool leads = false;
};

// The length of the pattern's leading option items, "(*NAME)" or "(*NAME=digits)".
size_t options_length(TextView pattern) {
  size_t at = 0;
  while (pattern.substr(at, 2) == u"(*") {
    size_t close = pattern.find(u')', at);
    TextView name = pattern.substr(at + 2, close - at - 2);
    if (name.empty() ||
        name.find_first_not_of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ_=0123456789") != TextView::npos)
      break;
    at = close + 1;
  }
  return at;
}

const Construct kConstructs[] = {
    // The issue's own examples.
    {"(?R) with possessive parts", u"\\((?:[^()]++|(?R))*\\)", u"(((((((((( ((y)) sum(x(i)) "},
    {"(?R) after many opening parentheses", u"\\((?:[^()]|(?R))*\\)",
     repeated(u"(", 30) + u"x (a(b)c)"},
    {"(?R) in a palindrome", u"(\\w)(?:(?R)|\\w?)\\1", u"abcdefghijklmnopqrstuvwxyz abcba"},
    {"(*PRUNE) after a long start", u"(?:a|b)*x|(?:a|b)*(*PRUNE)c", repeated(u"ab", 40) + u" abc"},
    // Literals, classes, alternation and quantifiers.
    {"literal, case ignored", u"cost", u"Cost cost COST", false},
    {"literal, exact case", u"cost", u"Cost cost COST"},
    {"class", u"[a-c]+\\d", u"ab1 x cc2 d3"},
    {"alternation", u"sum|sub|s", u"sums subs ss"},
    {"lazy", u"a.*?b", u"aXbYb aab"},
    {"greedy", u"a.*b", u"aXbYb\naab"},
    {"possessive", u"\\w++\\d|a.*+b", u"ab1 c2 aXb"},
    {"atomic groups", u"(?>a+)b|(?>ab|a)c", u"aaab abc ac"},
    // Look-around, back-references and \K.
    {"lookahead", u"\\w+(?=;)|x(?!1)\\d", u"x1; x2 z3;"},
    {"lookbehind", u"(?<=\\[)\\w+|(?<!x)\\d", u"a[b] [cd] x1 y2"},
    {"back-reference by number", u"(\\w)\\1", u"abba xyy"},
    {"back-references by name", u"(?P<c>\\w)(?P=c)|(?<d>\\d)\\k<d>", u"abba 11 xyy"},
    {"\\K", u"sum\\K\\(\\w+\\)", u"sum(i) max(j) sum(k)"},
    // Anchors.
    {"^ and $", u"^\\w+|\\w+$", u"one two\nthree"},
    {"multi-line ^ and $", u"(?m)^\\w+$", u"one\ntwo three\nfour"},
    {"\\b", u"\\bx\\w*\\b", u"x xy axb xz"},
    {"\\A and \\z", u"\\Acost|\\d\\z", u"cost cost a1 b2"},
    {"\\G", u"\\Gab", u"ababxab"},
    // Recursion and conditionals.
    {"(?0)", u"\\((?:[^()]|(?0))*\\)", u"((a) (b(c)) ("},
    {"\\g<0>", u"\\((?:[^()]|\\g<0>)*\\)", u"((a) (b(c)) ("},
    {"(?1)", u"(\\((?:[^()]|(?1))*\\))", u"((a) (b(c)) ("},
    {"named recursion", u"(?<p>\\((?:[^()]|(?&p))*\\))|(?P<q><(?:[^<>]|(?P>q))*>)",
     u"((a) <b<c>> ("},
    {"conditional on a group", u"(\\()?\\w+(?(1)\\))", u"(ab) cd (ef"},
    {"conditional on an assertion", u"(?(?=\\d)\\d+|[a-z]+)", u"ab12 c3"},
    {"conditional on recursion", u"(?(R)a|b)(?R)?", u"bab ba"},
    {"defined group", u"(?(DEFINE)(?<d>\\d))(?&d)+", u"a12 3"},
    // Backtracking verbs.
    {"(*PRUNE) after a repeat", u"a+(*PRUNE)b|a+c", u"aaac aab"},
    {"(*PRUNE) after a word", u"\\w+?(*PRUNE)x|\\w", u"abc abx"},
    {"(*SKIP)", u"a+(*SKIP)b|a+c", u"aaac aab"},
    {"(*SKIP) after digits", u"\\d+(*SKIP)\\.|\\d", u"123 4.5"},
    {"(*COMMIT) first", u"(*COMMIT)abc", u"xyzabc"},
    {"(*COMMIT) in a branch", u"a(*COMMIT)b|ac", u"ac ab"},
    {"(*COMMIT) after a letter", u"\\w(*COMMIT)b", u"xa ab"},
    {"(*THEN) outside an alternation", u"a+(*THEN)x", u"aaa aax"},
    {"(*THEN) between branches", u"aaa(*THEN)b|aa", u"aaac"},
    {"(*FAIL)", u"a(*FAIL)|b|c(*F)", u"abc"},
    {"(*ACCEPT)", u"a(*ACCEPT)b|c", u"ac ab"},
    {"(*ACCEPT) in a group", u"(a(*ACCEPT)b)c", u"ac"},
    {"(*ACCEPT) in a lookahead", u"(?=a(*ACCEPT)b)", u"ax"},
    {"(*MARK) and (*SKIP:name)", u"(*MARK:m)a(*SKIP:m)b|a", u"ab ac"},
    {"leading options", u"(*UCP)(*NO_START_OPT)\\w+", u"\u00e9t\u00e9 x", true, true},
    {"(*NOTEMPTY)", u"(*NOTEMPTY)x*", u"axxb", true, true},
    // Every start-of-pattern option, with what it changes in sight.
    {"(*UTF) and (*NO_AUTO_POSSESS)", u"(*UTF)(*NO_AUTO_POSSESS)a+b|a+", u"aab aa", true, true},
    {"(*NO_DOTSTAR_ANCHOR)", u"(*NO_DOTSTAR_ANCHOR).*x|.", u"ab\ncx\nd", true, true},
    {"(*NO_JIT)", u"(*NO_JIT)(\\w)\\1", u"abba xyy", true, true},
    {"(*NOTEMPTY_ATSTART)", u"(*NOTEMPTY_ATSTART)x*|b", u"axxbx", true, true},
    {"(*CR)", u"(*CR)(?m)^\\w|.$", u"a\rb\nc\r", true, true},
    {"(*LF)", u"(*LF)(?m)^\\w|.$", u"a\rb\nc\r", true, true},
    {"(*NUL)", u"(*NUL)(?m)^\\w", Text(u"a") + char16_t(0) + u"b\nc", true, true},
    {"(*CRLF) between CR and LF", u"(*CRLF)(?<=\\s)\\s|.$", u"a\r\nb\r\n c", true, true},
    {"(*ANYCRLF)", u"(*ANYCRLF)(?<=\\s)\\s|(?m)^.", u"a\r\nb\rc\nd", true, true},
    {"(*ANY)", u"(*ANY)(?<=\\s)\\s|.$", u"a\r\nb\u2028c", true, true},
    {"(*BSR_ANYCRLF)", u"(*BSR_ANYCRLF)\\R", u"a\r\n\u2028b\n", true, true},
    {"(*BSR_UNICODE)", u"(*BSR_UNICODE)\\R", u"a\r\n\u2028b\n", true, true},
    {"(*LIMIT_MATCH) and the others",
     u"(*LIMIT_MATCH=100000)(*LIMIT_DEPTH=9999)(*LIMIT_HEAP=9999)\\w+", u"ab cd", true, true},
    {"\\G with a verb", u"\\Ga(*PRUNE)|b", u"aabab", true, true},
    {"\\K with recursion", u"a\\K(?:b|(?R))", u"aab ab", true, true},
    // Flags.
    {"case ignored", u"MAX", u"Max max MAX", false},
    {"(?i) in the pattern", u"m(?i)ax", u"MAX mAX max"},
    {"dot-all", u"(?s)a.b|c.d", u"a\nb c\nd axb"},
    // Unicode, characters outside the BMP and empty matches.
    {"astral characters", u"\\x{1F600}+|.b", u"a\U0001F600\U0001F600b\U0001F600b"},
    {"Unicode classes", u"\\p{Lu}\\w*", u"\u00c4pfel und Birne"},
    {"case folding", u"\u00e4pfel|k", u"\u00c4PFEL \u00e4pfel k\u212aK", false},
    {"empty matches", u"x*|\\b", u"abxd ab"},
    {"empty lookahead", u"(?=a)|a|", u"baab"},
    {"lone surrogates", u".b?", Text(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00) + u"c"},
};

// In front of a pattern, a branch that never matches but backtracks through 4,096 empty paths
// at every position, so that no position passes the quick try; a branch holding a verb, so
// that the pattern is matched the counted way; and both, so that the counted way tries each
// position on its own.
const Text kToScanner = u"(?:(?:|){12}@)|";
const Text kToCounted = u"(?:@(*FAIL))|";
const Text kToCountedOneByOne = u"(?:(?:|){12}@(*FAIL))|";

// Replace All, Replace, and Next and Prev from the text's ends and from each hit's ends, against
// the oracle.
void check_every_search(const Text& text, const Text& pattern, bool case_sensitive) {
  const SearchMode mode{true, case_sensitive};
  const std::vector<Span> spans = as_written(text, pattern, case_sensitive);
  EXPECT_EQ(replace_all(text, pattern, u"[\\g<0>]", mode), bracketed(text, spans));
  EXPECT_EQ(
      replace_first(text, pattern, u"[\\g<0>]", mode),
      bracketed(text, std::vector<Span>(spans.begin(), spans.begin() + (spans.empty() ? 0 : 1))));
  // Next and Prev from the text's ends and from each hit's ends.
  std::vector<size_t> starts{0, text.size()};
  for (const Span& s : spans) starts.insert(starts.end(), {s.start, s.end});
  for (size_t start : starts) {
    std::optional<Span> next, prev;
    for (const Span& s : spans) {
      if (!next && s.start >= start) next = s;
      if (s.start < start) prev = s;
    }
    if (!spans.empty()) {
      if (!next) next = spans.front();
      if (!prev) prev = spans.back();
    }
    EXPECT_EQ(find_next(text, start, pattern, mode), next) << "Next from " << start;
    EXPECT_EQ(find_prev(text, start, pattern, mode), prev) << "Prev from " << start;
  }
}

TEST(PatternAsWritten, EveryPathOfEverySearchFindsWhatThePatternFinds) {
  for (const Construct& c : kConstructs) {
    const size_t lead = c.leads ? options_length(c.pattern) : 0;
    const Text options = c.pattern.substr(0, lead), rest = c.pattern.substr(lead);
    const std::vector<Text> routes{c.pattern, options + kToScanner + rest,
                                   options + kToCounted + rest,
                                   options + kToCountedOneByOne + rest};
    // The text as it is, and behind 45 spaces, so that the runs of start positions, and the
    // cut of the text a little past each, fall inside matches and the reads of look-arounds.
    for (const Text& pattern : routes) {
      for (const Text& text : {c.text, Text(45, u' ') + c.text}) {
        SCOPED_TRACE(std::string(c.name) + ": " + narrow(pattern) + " over " +
                     std::to_string(text.size()) + " units");
        check_every_search(text, pattern, c.case_sensitive);
      }
    }
  }
}

// The counted way's steps share the search's budget: a runaway pattern with a verb ends
// in SearchBudgetError as one without it does, and a valid one over a long model completes.
TEST(PatternAsWritten, TheCountedWayKeepsTheBudget) {
  const Text runaway = Text(20000, u'a') + u"!";
  EXPECT_THROW(replace_all(runaway, u"(a+)+$|(*FAIL)", u"", SearchMode{true, false}),
               SearchBudgetError);
  // Work exponential in each line's length at every start position, each within a little of
  // what one position may take: the positions' sum ends the search.
  Text lines;
  for (int i = 0; i < 100000; ++i) lines += u"cost x1 y2 z3 w4 v5;\n";
  EXPECT_THROW(replace_all(lines + u"end", u"(\\w+\\s*)+;$(*PRUNE)", u"", SearchMode{true, true}),
               SearchBudgetError);
  Text model, expected;
  for (int i = 0; i < 100000; ++i) {
    model += u"s(x(i)) + t(y) <= (1);\n";
    expected += u"s[(x(i))] + t[(y)] <= [(1)];\n";
  }
  EXPECT_EQ(replace_all(model, u"\\((?:[^()]++|(?R))*\\)", u"[\\g<0>]", SearchMode{true, true}),
            expected);
}

// A verb or a call of the whole pattern that changes nothing of a search's work does not
// change its outcome either: each pattern below does what `(\w+\s*)+;$` does over 70,000
// lines of "cost x1 y2 z3;", about half the budget on the plain way, and makes the same one
// replacement, the last line. So do the leading options, which the window sets anyway or
// which change nothing of this search; and with (*UCP) over 100,000 lines, three quarters of
// the budget on the plain way.
TEST(PatternAsWritten, AVerbThatChangesNothingOfTheWorkChangesNothingOfTheOutcome) {
  auto model = [](int lines) {
    Text out;
    for (int i = 0; i < lines; ++i) out += i ? u"\ncost x1 y2 z3;" : u"cost x1 y2 z3;";
    return out;
  };
  const Text at_70k = model(70000), at_100k = model(100000);
  const SearchMode mode{true, true};
  struct Case {
    const char16_t* pattern;
    const Text* text;
  };
  const Case cases[] = {
      {u"(\\w+\\s*)+;$", &at_70k},          {u"(*UCP)(\\w+\\s*)+;$", &at_70k},
      {u"(*UCP)(\\w+\\s*)+;$", &at_100k},   {u"(*UTF)(*NO_START_OPT)(\\w+\\s*)+;$", &at_70k},
      {u"(*CRLF)(\\w+\\s*)+;$", &at_70k},   {u"(\\w+\\s*)+;$(*PRUNE)", &at_70k},
      {u"(\\w+\\s*)+;$(*SKIP)", &at_70k},   {u"(\\w+\\s*)+;$(*COMMIT)", &at_70k},
      {u"(\\w+\\s*)+;$(*THEN)", &at_70k},   {u"(\\w+\\s*)+;$(*ACCEPT)", &at_70k},
      {u"(*MARK:m)(\\w+\\s*)+;$", &at_70k}, {u"(\\w+\\s*)+;$|@(*FAIL)", &at_70k},
      {u"(\\w+\\s*)+;$|@(?R)", &at_70k},    {u"(\\w+\\s*)+;$|@\\g<0>", &at_70k},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.pattern) + " over " + std::to_string(c.text->size() / 15) + " lines");
    Text expected = c.text->substr(0, c.text->size() - 14) + u"ok;";
    try {
      EXPECT_TRUE(replace_all(*c.text, c.pattern, u"ok;", mode) == expected);
    } catch (const SearchBudgetError&) {
      ADD_FAILURE() << "refused as too much work";
    }
  }
}

}  // namespace
