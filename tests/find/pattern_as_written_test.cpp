// Every search finds what the engine itself finds in one scan of the pattern as written: a table
// of hand-picked constructs and of random patterns (verbs, back references, recursion,
// look-arounds, \K, lazy and possessive repeats, leading options, case ignored or not) over
// short texts, texts with CRLF and units that are not valid UTF-16, and lines of 40,000
// letters. The scan, Next from several places (one by one and walking on from each hit), Prev
// and Replace All against a plain loop over pcre2_match written here, which the compiled
// matcher runs whole: a call from each match's end, unanchored, with PCRE2_NOTEMPTY_ATSTART
// after an empty match; or the box, where that loop takes more than a third of the budget. A
// copy of the loop runs with callouts after every item, each reading the CPU time now and
// then, so that a pattern that runs away in it ends too; they change no match.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <gtest/gtest.h>
#include <pcre2.h>
#include <time.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "find/text_search.hpp"

using namespace find;

namespace {

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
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

PCRE2_SPTR units(TextView text) {
  return reinterpret_cast<PCRE2_SPTR>(text.data());
}

// The budget the table's searches run under: short, so that the runaways among the random
// patterns end soon. A box is taken as right where one scan of the plain loop took more than
// a third of it; below that, the same searches run again under the window's budget, where
// none may be refused that the plain loop ends within kNeverRefusedBelow.
constexpr std::chrono::milliseconds kTableBudget{100};
constexpr double kBoxedAbove = 100.0 / 3;   // ms of the plain loop
constexpr double kNeverRefusedBelow = 100;  // ms of the plain loop
// Under AddressSanitizer the counting callout runs instrumented code at every step of the
// engine, where the plain loop runs the uninstrumented library alone: there a box says nothing
// of what a search costs, and is not held to the plain loop's time.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kBoxHeldToThePlainLoop = false;
#else
constexpr bool kBoxHeldToThePlainLoop = true;
#endif
// The plain loop is stopped, as far too long, at this much CPU time.
constexpr double kPlainCap = 600;  // ms

// The plain loop: the pattern compiled as Pattern compiles a regular expression, the engine's
// limits as it sets them, and the scan as one unanchored call from the end of each match.
class PlainLoop {
 public:
  enum Kind { kCapped, kCompiled, kInterpreter };
  PlainLoop(TextView pattern, bool case_sensitive, Kind kind) {
    const bool callouts = kind == kCapped;
    uint32_t options =
        PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP | PCRE2_ALT_BSUX | PCRE2_NO_DOTSTAR_ANCHOR;
    if (!case_sensitive) options |= PCRE2_CASELESS;
    if (callouts) options |= PCRE2_AUTO_CALLOUT;
    pcre2_compile_context* compile_context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(compile_context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ =
        pcre2_compile(units(pattern), pattern.size(), options, &error, &offset, compile_context);
    pcre2_compile_context_free(compile_context);
    if (!code_) return;
    if (kind != kInterpreter) pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context_, kMatchLimit);
    pcre2_set_depth_limit(context_, kDepthLimit);
    pcre2_set_heap_limit(context_, kHeapLimitKiB);
    stack_ = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
    pcre2_jit_stack_assign(context_, nullptr, stack_);
    if (callouts) pcre2_set_callout(context_, &PlainLoop::on_callout, this);
    started_ = cpu_ms();
  }
  ~PlainLoop() {
    if (stack_) pcre2_jit_stack_free(stack_);
    if (context_) pcre2_match_context_free(context_);
    if (data_) pcre2_match_data_free(data_);
    if (code_) pcre2_code_free(code_);
  }
  bool valid() const { return code_ != nullptr; }
  // The engine's error of the last call, 0 for none, or 1 for one stopped as far too long.
  int error = 0;

  // One call from `from`: the match, or none (also after an error).
  std::optional<Span> call(TextView text, size_t from, uint32_t options) {
    int rc = pcre2_match(code_, units(text), text.size(), from, options, data_, context_);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc < 0) {
      error = rc == PCRE2_ERROR_CALLOUT ? 1 : rc;
      return std::nullopt;
    }
    const size_t* ov = pcre2_get_ovector_pointer(data_);
    return Span{ov[0], ov[1]};
  }
  // Replace All by "[\g<0>|\1]" (or "[\g<0>]" without a group), and the hits.
  Text replace_all(TextView text, std::vector<Span>& hits) {
    Text out;
    size_t copied = 0, from = 0;
    uint32_t options = 0;
    for (;;) {
      std::optional<Span> hit = call(text, from, options);
      if (error != 0 || !hit) break;
      hits.push_back(*hit);
      out.append(text.substr(copied, hit->start - copied)).append(u"[");
      out.append(text.substr(hit->start, hit->end - hit->start));
      if (pcre2_get_ovector_count(data_) > 1) {
        const size_t* ov = pcre2_get_ovector_pointer(data_);
        out.append(u"|");
        if (ov[2] != PCRE2_UNSET) out.append(text.substr(ov[2], ov[3] - ov[2]));
      }
      out.append(u"]");
      copied = from = hit->end;
      options = 0;
      if (hit->start == hit->end) {
        if (from >= text.size()) break;
        options = PCRE2_NOTEMPTY_ATSTART;
      }
    }
    return out.append(text.substr(copied));
  }

 private:
  static int on_callout(pcre2_callout_block*, void* data) {
    PlainLoop& loop = *static_cast<PlainLoop*>(data);
    if (++loop.calls_ % 4096 != 0) return 0;
    return cpu_ms() - loop.started_ > kPlainCap ? PCRE2_ERROR_CALLOUT : 0;
  }

  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
  pcre2_match_context* context_ = nullptr;
  pcre2_jit_stack* stack_ = nullptr;
  uint64_t calls_ = 0;
  double started_ = 0;
};

// The CPU time of one scan of the plain loop without callouts.
double plain_ms(TextView pattern, bool case_sensitive, TextView text) {
  PlainLoop loop(pattern, case_sensitive, PlainLoop::kCompiled);
  const double t0 = cpu_ms();
  std::vector<Span> hits;
  loop.replace_all(text, hits);
  return cpu_ms() - t0;
}

enum class Outcome { kResult, kBox, kInvalid };

// Next from `start` by the scan's hits: the first that starts there or later, else the first.
std::optional<Span> next_of(const std::vector<Span>& hits, size_t start) {
  for (const Span& s : hits)
    if (s.start >= start) return s;
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

// Where a walk of Next goes on from a hit: its end, or, after an empty hit, the next unit.
size_t walk_on(const Span& hit) {
  return hit.end + (hit.start == hit.end ? 1 : 0);
}
constexpr int kWalkSteps = 12;

// What a scan finds: Replace All, Next from each start, a walk of Next from the text's start
// (each from where the one before leaves it), Prev from the middle.
struct Found {
  Text replaced;
  std::vector<std::optional<Span>> nexts;
  std::vector<std::optional<Span>> walk;
  std::optional<Span> prev;
  int error = 0;
  bool operator==(const Found&) const = default;
};

Found plain_found(PlainLoop& loop, const Text& text, const std::vector<size_t>& starts) {
  Found found;
  std::vector<Span> hits;
  found.replaced = loop.replace_all(text, hits);
  for (size_t start : starts) found.nexts.push_back(next_of(hits, start));
  size_t base = 0;
  for (int i = 0; i < kWalkSteps && base <= text.size(); ++i) {
    found.walk.push_back(next_of(hits, base));
    if (!found.walk.back()) break;
    base = walk_on(*found.walk.back());
  }
  for (const Span& s : hits)
    if (s.start < text.size() / 2) found.prev = s;
  if (!found.prev && !hits.empty()) found.prev = hits.back();
  found.error = loop.error;
  return found;
}

// The starts of Next: the text's ends, a third into it, a unit past its middle, and the end
// of its first hit and a unit past its start.
std::vector<size_t> next_starts(PlainLoop& loop, const Text& text) {
  std::vector<size_t> starts{0, text.size() / 3, text.size() / 2 + 1, text.size()};
  if (std::optional<Span> first = loop.call(text, 0, 0)) {
    starts.push_back(first->end);
    starts.push_back(std::min(first->start + 1, text.size()));
  }
  return starts;
}

// Next from each start, Prev from the middle and Replace All of `pattern` over `text`, against
// the plain loop. The engine's compiled matcher and its interpreter disagree on a few patterns
// with backtracking verbs (PCRE2 10.42), and the compiled matcher gives other matches for some
// of them once the pattern holds callouts, which change nothing in the interpreter: what the
// searches find is what one of the three finds.
Outcome check(const Text& pattern, bool case_sensitive, const Text& text) {
  const SearchMode mode{true, case_sensitive};
  SCOPED_TRACE(narrow(pattern) + (case_sensitive ? "" : " (case ignored)") + " over " +
               std::to_string(text.size()) + " units: " + narrow(text.substr(0, 40)));
  PlainLoop capped(pattern, case_sensitive, PlainLoop::kCapped);
  if (!capped.valid()) {
    try {
      find_next(text, 0, pattern, mode, kTableBudget);
      ADD_FAILURE() << "an invalid pattern searched";
    } catch (const SearchBudgetError&) {
      ADD_FAILURE() << "an invalid pattern over budget";
    } catch (const PatternError&) {
    }
    return Outcome::kInvalid;
  }
  const std::vector<size_t> starts = next_starts(capped, text);
  // Whether the plain loop ends, under callouts that stop it as far too long.
  const Found by_capped = plain_found(capped, text, starts);
  const int plain_error = by_capped.error;
  if (plain_error != 0 && plain_error != 1 && plain_error != PCRE2_ERROR_MATCHLIMIT &&
      plain_error != PCRE2_ERROR_DEPTHLIMIT && plain_error != PCRE2_ERROR_HEAPLIMIT &&
      plain_error != PCRE2_ERROR_JIT_STACKLIMIT) {
    // Another error of the engine (a recursion that loops): the searches fail too.
    EXPECT_THROW(replace_all(text, pattern, u"[\\g<0>]", mode, kTableBudget), PatternError);
    return Outcome::kInvalid;
  }
  // Stopped at a limit of the engine's or as far too long: the searches end in the box, or,
  // where their own forms of the pattern stay within the engine's limits, in a result that
  // there is nothing to compare with.
  const bool plain_ended = plain_error == 0;
  Found found;
  bool boxed = false;
  // Every search of the case under `budget`, into `found`.
  auto search_all = [&](std::chrono::nanoseconds budget) {
    found = Found{};
    Pattern compiled(pattern, mode);
    const Text written = compiled.group_count() > 0 ? u"[\\g<0>|\\1]" : u"[\\g<0>]";
    found.replaced = replace_all(text, pattern, written, mode, budget);
    for (size_t start : starts)
      found.nexts.push_back(find_next(text, start, pattern, mode, budget));
    // The dialog's Next, kept from one call to the next over the same text.
    NextSearch walk;
    size_t base = 0;
    for (int i = 0; i < kWalkSteps && base <= text.size(); ++i) {
      found.walk.push_back(walk.next(text, 1, base, pattern, mode, budget));
      if (!found.walk.back()) break;
      base = walk_on(*found.walk.back());
    }
    found.prev = find_prev(text, text.size() / 2, pattern, mode, budget);
  };
  try {
    search_all(kTableBudget);
  } catch (const SearchBudgetError&) {
    boxed = true;
  } catch (const PatternError& e) {
    // An error of the engine's (a recursion that loops) where the plain loop meets it too.
    if (plain_found(*std::make_unique<PlainLoop>(pattern, case_sensitive, PlainLoop::kCompiled),
                    text, starts)
            .error == 0)
      ADD_FAILURE() << "a search failed: " << e.what();
    return Outcome::kInvalid;
  }
  // A box where the plain loop takes less than a third of the table's budget: the same
  // searches under the window's own budget are not refused where the plain loop ends within
  // kNeverRefusedBelow, and find what it finds.
  if (plain_ended && boxed && kBoxHeldToThePlainLoop) {
    const double ms = plain_ms(pattern, case_sensitive, text);
    if (ms <= kBoxedAbove) {
      try {
        search_all(kSearchBudget);
        boxed = false;
      } catch (const SearchBudgetError&) {
        if (ms < kNeverRefusedBelow)
          ADD_FAILURE() << "refused, where the plain loop takes " << ms << " ms";
        return Outcome::kBox;
      }
    }
  }
  if (!plain_ended) return boxed ? Outcome::kBox : Outcome::kResult;
  if (boxed) return Outcome::kBox;
  PlainLoop compiled(pattern, case_sensitive, PlainLoop::kCompiled);
  const Found by_compiled = plain_found(compiled, text, starts);
  if (found == by_compiled || found == by_capped) return Outcome::kResult;
  // The interpreter checks the text to its end at every call: over short texts only.
  if (text.size() > 1000) ADD_FAILURE() << "not what the compiled matcher finds";
  PlainLoop interpreted(pattern, case_sensitive, PlainLoop::kInterpreter);
  const Found by_interpreter = plain_found(interpreted, text, starts);
  if (found == by_interpreter) return Outcome::kResult;
  EXPECT_TRUE(found.replaced == by_compiled.replaced) << "Replace All: " << narrow(found.replaced);
  for (size_t i = 0; i < starts.size(); ++i)
    EXPECT_EQ(found.nexts[i], by_compiled.nexts[i]) << "Next from " << starts[i];
  EXPECT_EQ(found.walk, by_compiled.walk) << "Next after Next";
  EXPECT_EQ(found.prev, by_compiled.prev) << "Prev from the middle";
  return Outcome::kResult;
}

// A text of lowercase letters, none twice in a row: 'a' + 7i mod 26.
Text letters(size_t n) {
  Text out;
  for (size_t i = 0; i < n; ++i) out += static_cast<char16_t>(u'a' + i * 7 % 26);
  return out;
}

Text with_unit(TextView before, char16_t unit, TextView after) {
  return Text(before) + Text(1, unit) + Text(after);
}

// The short texts of the table.
std::vector<Text> short_texts() {
  return {
      u"cost x1 y2 z3;\nsum = a + bb;\nxx = 00a 7\n",
      u"aaab abc ac aab\r\nab\r\n\r\nabc; b=a;\r\n",
      with_unit(u"ab", 0xD800, u"cd\r\n") + with_unit(u"", 0xDC01, u"x=1; \U0001F600e=end\n"),
      u"subject to c1: x[1] + 2 * y <= 3;\nmaximize z: sum(i in I) x[i];",
      repeated(u"a", 50) + u"c\n" + repeated(u"a", 20) + u"b",
  };
}

// Three lines of 40,000 letters; and the same with CRLF line ends and a unit that is not valid
// UTF-16 in the middle line.
std::vector<Text> long_texts() {
  const Text line = letters(40000);
  return {line + u"\n" + line + u"\n" + line,
          line + u"\r\n" + with_unit(line.substr(0, 20000), 0xDC00, line.substr(20001)) + u"\r\n" +
              line + u"=1;"};
}

// Random regular expressions over the texts' letters: the constructs the engine has, nested a
// little, some behind leading option items, many starting with a repeat of one character.
class RandomPatterns {
 public:
  explicit RandomPatterns(uint32_t seed) : rng_(seed) {}

  Text next() {
    groups_ = 0;
    Text out;
    if (pick(10) < 3) {
      const TextView options[] = {u"(*CRLF)",
                                  u"(*NO_JIT)",
                                  u"(*NOTEMPTY_ATSTART)",
                                  u"(*UCP)",
                                  u"(*NO_START_OPT)",
                                  u"(*ANYCRLF)",
                                  u"(*NOTEMPTY)",
                                  u"(*NO_AUTO_POSSESS)",
                                  u"(*NO_DOTSTAR_ANCHOR)",
                                  u"(*ANY)",
                                  u"(*LIMIT_MATCH=100000)"};
      for (int n = 1 + pick(2); n > 0; --n) out.append(options[pick(std::size(options))]);
    }
    if (pick(10) < 4) {
      const TextView leading[] = {u"[a-z]*", u"\\w+",         u".*",    u"(\\w+)",
                                  u"[^;]*",  u"(?<k>[a-z]+)", u"\\w*?", u"[a-e]+",
                                  u".+?",    u"(.*)",         u"a*+",   u"\\s*"};
      out.append(leading[pick(std::size(leading))]);
      if (out.find(u'(') != Text::npos) ++groups_;
    }
    out.append(alternation(2));
    return out;
  }

 private:
  int pick(size_t n) { return static_cast<int>(rng_() % n); }

  Text alternation(int depth) {
    Text out = sequence(depth);
    while (pick(5) == 0) out.append(u"|").append(sequence(depth));
    return out;
  }

  Text sequence(int depth) {
    Text out;
    for (int n = 1 + pick(4); n > 0; --n) out.append(item(depth));
    return out;
  }

  Text item(int depth) {
    const int kind = pick(depth > 0 ? 11 : 7);
    switch (kind) {
      case 0:
      case 1: {  // a character or a class, repeated or not
        const TextView atoms[] = {u"a",    u"b",     u"c",    u"x",   u"e",   u"0",
                                  u"1",    u" ",     u";",    u"=",   u"\\.", u"[a-c]",
                                  u"[^;]", u"[a-z]", u"[01]", u"\\w", u"\\d", u"\\s",
                                  u".",    u"\\S",   u"\\W",  u"\\R"};
        return Text(atoms[pick(std::size(atoms))]) + quantifier();
      }
      case 2: {  // an assertion
        const TextView atoms[] = {u"^",   u"$",   u"\\b", u"\\B", u"\\A",
                                  u"\\z", u"\\Z", u"\\G", u"\\K"};
        return Text(atoms[pick(std::size(atoms))]);
      }
      case 3: {  // a verb
        const TextView verbs[] = {u"(*SKIP)", u"(*COMMIT)", u"(*PRUNE)",
                                  u"(*THEN)", u"(*MARK:x)", u"(*ACCEPT)",
                                  u"(*FAIL)", u"(*SKIP:x)", u"(*PRUNE:x)"};
        return Text(verbs[pick(std::size(verbs))]);
      }
      case 4:  // a back reference or a call
        if (groups_ == 0) return u"(?R)?";
        return pick(2) == 0 ? u"\\" + Text(1, static_cast<char16_t>(u'1' + pick(groups_)))
                            : u"(?" + Text(1, static_cast<char16_t>(u'1' + pick(groups_))) + u")?";
      case 5: {  // a switch
        const TextView flags[] = {u"(?i)", u"(?s)", u"(?m)", u"(?-i)"};
        return Text(flags[pick(std::size(flags))]);
      }
      case 6:  // a look-behind of fixed length
        return (pick(2) == 0 ? u"(?<=" : u"(?<!") + Text(pick(2) == 0 ? u"a" : u"[bx]") + u")";
      default: {  // a group
        const TextView openings[] = {u"(", u"(?:", u"(?>", u"(?=", u"(?!", u"(?|"};
        const TextView opening = openings[pick(std::size(openings))];
        Text out(opening);
        if (opening == u"(") ++groups_;
        out.append(alternation(depth - 1)).append(u")");
        if (opening != u"(?=" && opening != u"(?!") out.append(quantifier());
        return out;
      }
    }
  }

  Text quantifier() {
    const TextView counts[] = {u"", u"", u"*", u"+", u"?", u"{1,3}", u"{2,}", u"{0,2}"};
    Text out(counts[pick(std::size(counts))]);
    if (!out.empty() && pick(3) == 0) out.append(pick(2) == 0 ? u"?" : u"+");
    return out;
  }

  std::mt19937 rng_;
  int groups_ = 0;
};

struct Construct {
  const char* name;
  Text pattern;
  Text text;
};

// Hand-picked constructs, each with a text that shows it.
const Construct kConstructs[] = {
    {"(?R) with possessive parts", u"\\((?:[^()]++|(?R))*\\)", u"(((((((((( ((y)) sum(x(i)) "},
    {"(?R) after many opening parentheses", u"\\((?:[^()]|(?R))*\\)",
     repeated(u"(", 30) + u"x (a(b)c)"},
    {"(?R) in a palindrome", u"(\\w)(?:(?R)|\\w?)\\1", u"abcdefghijklmnopqrstuvwxyz abcba"},
    {"(*PRUNE) after a long start", u"(?:a|b)*x|(?:a|b)*(*PRUNE)c", repeated(u"ab", 40) + u" abc"},
    {"class", u"[a-c]+\\d", u"ab1 x cc2 d3"},
    {"alternation", u"sum|sub|s", u"sums subs ss"},
    {"lazy", u"a.*?b", u"aXbYb aab"},
    {"greedy", u"a.*b", u"aXbYb\naab"},
    {"possessive", u"\\w++\\d|a.*+b", u"ab1 c2 aXb"},
    {"atomic groups", u"(?>a+)b|(?>ab|a)c", u"aaab abc ac"},
    {"lookahead", u"\\w+(?=;)|x(?!1)\\d", u"x1; x2 z3;"},
    {"lookbehind", u"(?<=\\[)\\w+|(?<!x)\\d", u"a[b] [cd] x1 y2"},
    {"back-reference by number", u"(\\w)\\1", u"abba xyy"},
    {"back-references by name", u"(?P<c>\\w)(?P=c)|(?<d>\\d)\\k<d>", u"abba 11 xyy"},
    {"\\K", u"sum\\K\\(\\w+\\)", u"sum(i) max(j) sum(k)"},
    {"^ and $", u"^\\w+|\\w+$", u"one two\nthree"},
    {"multi-line ^ and $", u"(?m)^\\w+$", u"one\ntwo three\nfour"},
    {"\\b", u"\\bx\\w*\\b", u"x xy axb xz"},
    {"\\A and \\z", u"\\Acost|\\d\\z", u"cost cost a1 b2"},
    {"\\G", u"\\Gab", u"ababxab"},
    {"(?0)", u"\\((?:[^()]|(?0))*\\)", u"((a) (b(c)) ("},
    {"\\g<0>", u"\\((?:[^()]|\\g<0>)*\\)", u"((a) (b(c)) ("},
    {"(?1)", u"(\\((?:[^()]|(?1))*\\))", u"((a) (b(c)) ("},
    {"named recursion", u"(?<p>\\((?:[^()]|(?&p))*\\))|(?P<q><(?:[^<>]|(?P>q))*>)",
     u"((a) <b<c>> ("},
    {"conditional on a group", u"(\\()?\\w+(?(1)\\))", u"(ab) cd (ef"},
    {"conditional on an assertion", u"(?(?=\\d)\\d+|[a-z]+)", u"ab12 c3"},
    {"conditional on recursion", u"(?(R)a|b)(?R)?", u"bab ba"},
    {"defined group", u"(?(DEFINE)(?<d>\\d))(?&d)+", u"a12 3"},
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
    {"leading options", u"(*UCP)(*NO_START_OPT)\\w+", u"\u00e9t\u00e9 x"},
    {"(*NOTEMPTY)", u"(*NOTEMPTY)x*", u"axxb"},
    {"(*UTF) and (*NO_AUTO_POSSESS)", u"(*UTF)(*NO_AUTO_POSSESS)a+b|a+", u"aab aa"},
    {"(*NO_DOTSTAR_ANCHOR)", u"(*NO_DOTSTAR_ANCHOR).*x|.", u"ab\ncx\nd"},
    {"(*NO_JIT)", u"(*NO_JIT)(\\w)\\1", u"abba xyy"},
    {"(*NOTEMPTY_ATSTART)", u"(*NOTEMPTY_ATSTART)x*|b", u"axxbx"},
    {"(*CR)", u"(*CR)(?m)^\\w|.$", u"a\rb\nc\r"},
    {"(*LF)", u"(*LF)(?m)^\\w|.$", u"a\rb\nc\r"},
    {"(*NUL)", u"(*NUL)(?m)^\\w", Text(u"a") + char16_t(0) + u"b\nc"},
    {"(*CRLF) between CR and LF", u"(*CRLF)(?<=\\s)\\s|.$", u"a\r\nb\r\n c"},
    {"(*CRLF) empty matches", u"(*CRLF)x*", u"a\r\nb\r\n"},
    {"(*ANYCRLF)", u"(*ANYCRLF)(?<=\\s)\\s|(?m)^.", u"a\r\nb\rc\nd"},
    {"(*ANY)", u"(*ANY)(?<=\\s)\\s|.$", u"a\r\nb\u2028c"},
    {"(*BSR_ANYCRLF)", u"(*BSR_ANYCRLF)\\R", u"a\r\n\u2028b\n"},
    {"(*LIMIT_MATCH) and the others",
     u"(*LIMIT_MATCH=100000)(*LIMIT_DEPTH=9999)(*LIMIT_HEAP=9999)\\w+", u"ab cd"},
    {"\\G with a verb", u"\\Ga(*PRUNE)|b", u"aabab"},
    {"\\K with recursion", u"a\\K(?:b|(?R))", u"aab ab"},
    {"(?i) in the pattern", u"m(?i)ax", u"MAX mAX max"},
    {"dot-all", u"(?s)a.b|c.d", u"a\nb c\nd axb"},
    {"astral characters", u"\\x{1F600}+|.b", u"a\U0001F600\U0001F600b\U0001F600b"},
    {"Unicode classes", u"\\p{Lu}\\w*", u"\u00c4pfel und Birne"},
    {"empty matches", u"x*|\\b", u"abxd ab"},
    {"empty lookahead", u"(?=a)|a|", u"baab"},
    {"lone surrogates", u".b?", Text(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00) + u"c"},
    {"quoted to the end", u"a\\Q)", u"xa)b"},
    {"extended-mode comment to the end", u"(?x) b # the b", u"ab"},
    {"leading repeat in a group, referred to later", u"(\\w+)=\\1", u"ab=ab x=y"},
    {"leading repeat in a group, with \\G", u"(\\w*)\\G=", u"=a="},
    {"leading repeat in a group, then \\K", u"(\\w+)\\K=\\d", u"ab=1 c=x"},
    {"leading repeat in a group, then a verb", u"([a-z]+)(*SKIP)=|\\w", u"ab=1 cd"},
    {"leading repeat behind options", u"(*NOTEMPTY_ATSTART)(\\w*)=?", u"a= b =c"},
    {"fixed start, then a repeat", u"\\bx\\[\\d+\\]", u"x[1] ax[2] x[]"},
    {"dot-star over a unit that is not valid UTF-16", u".*1",
     with_unit(u"aa", 0xD800, u"bb1\ncc1")},
};

// The table: the hand-picked constructs over their own texts and the short texts, and 2,000
// random patterns over the short texts and, one in three, over a long text. Each case either
// finds what the plain loop finds or, where that loop is slow, shows the box.
TEST(PatternAsWritten, EverySearchFindsWhatThePlainLoopFinds) {
  const std::vector<Text> shorts = short_texts();
  const std::vector<Text> longs = long_texts();
  size_t boxes = 0;
  auto count = [&](Outcome outcome) { boxes += outcome == Outcome::kBox; };
  for (const Construct& c : kConstructs) {
    SCOPED_TRACE(c.name);
    for (bool case_sensitive : {true, false}) count(check(c.pattern, case_sensitive, c.text));
    for (const Text& text : shorts) count(check(c.pattern, true, text));
  }
  RandomPatterns random(67);
  for (int i = 0; i < 2000; ++i) {
    const Text pattern = random.next();
    const bool case_sensitive = i % 2 == 0;
    for (const Text& text : shorts) count(check(pattern, case_sensitive, text));
    if (i % 3 == 0) count(check(pattern, case_sensitive, longs[i / 3 % longs.size()]));
  }
  std::printf("%zu searches of the table ended in the box\n", boxes);
}

// The texts of the issue that the table was built for: a skip point past the hits a search
// has tried, a commit that ends the whole scan, a leading repeat in a group behind an option
// over a long line, and a match that starts right behind a unit that is not valid UTF-16.
TEST(PatternAsWritten, VerbsAndOptionsHoldOverTheWholeText) {
  const Text two_lines = repeated(u"a", 50) + u"c\n" + repeated(u"a", 20) + u"b";
  const SearchMode mode{true, true};
  for (const char16_t* pattern : {u"a+(*SKIP)b", u"a+(*SKIP)b|a{2}c"}) {
    EXPECT_EQ(find_next(two_lines, 0, pattern, mode), (Span{52, 73}));
    EXPECT_EQ(replace_all(two_lines, pattern, u"!", mode), two_lines.substr(0, 52) + u"!");
  }
  for (const char16_t* pattern : {u"a*(*COMMIT)b", u"a+(*COMMIT)b|a{2}c"}) {
    EXPECT_EQ(find_next(two_lines, 0, pattern, mode), std::nullopt);
    EXPECT_TRUE(replace_all(two_lines, pattern, u"!", mode) == two_lines);
  }

  Text line = letters(52700) + u"00q 5" + letters(29);
  EXPECT_EQ(line.size(), 52734u);
  EXPECT_EQ(find_next(line, 0, u"(*NOTEMPTY_ATSTART)(.*)0{2,5}[^ ] (?<n2>\\n?\\d0*?)", mode),
            (Span{0, 52705}));
  EXPECT_TRUE(replace_all(line, u"(*NOTEMPTY_ATSTART)(.*)0{2,5}[^ ] (?<n2>\\n?\\d0*?)",
                          u"<\\g<n2>>", mode) == u"<5>" + letters(29));

  // A lone low surrogate at 1682 of 8,082 units; the match is the rest of its line.
  Text text = letters(1682) + Text(1, char16_t(0xDC01)) + letters(4697) + u" Q\n";
  text += letters(8082 - text.size());
  EXPECT_EQ(find_next(text, 0, u"(*CRLF).* [A-Z]", mode), (Span{1683, 6382}));
  EXPECT_TRUE(replace_all(text, u"(*CRLF).* [A-Z]", u"!", mode) ==
              text.substr(0, 1683) + u"!" + text.substr(6382));
}

// Patterns over three lines of 40,000 letters that the engine ends with no match in a fraction
// of the budget complete the same, and cheap searches over many lines are not refused.
TEST(PatternAsWritten, CheapSearchesComplete) {
  const Text line = letters(40000);
  const Text three = line + u"\n" + line + u"\n" + line;
  const SearchMode mode{true, true};
  for (const char16_t* pattern :
       {u"(\\w+)=\\1", u"(?<k>\\w+)=\\k<k>", u"(\\w+)=(?1)", u"(\\w)+=", u"(\\w)*=", u"([a-z])+;",
        u"(?:(\\w))+=", u"(\\w)\\w*=", u"(?m)([^\\r\\n]*)\\r$"}) {
    SCOPED_TRACE(narrow(pattern));
    EXPECT_TRUE(replace_all(three, pattern, u"!", mode) == three);
    EXPECT_EQ(find_next(three, 0, pattern, mode), std::nullopt);
  }
  const Text cost = repeated(u"cost x1 y2 z3;\n", 400);
  EXPECT_EQ(find_next(cost + u"END", 0, u"(?s).*?END", mode), (Span{0, cost.size() + 3}));
  EXPECT_EQ(find_next(cost, 0, u"(*CRLF).*?\\r", mode), std::nullopt);
  const Text more = repeated(u"cost x1 y2 z3;\n", 4000);
  EXPECT_EQ(find_next(more + u"END", 0, u"(?s).*END", mode), (Span{0, more.size() + 3}));
}

// A runaway pattern with a verb ends in SearchBudgetError as one without it does, and a valid
// one over a long model completes.
TEST(PatternAsWritten, AVerbKeepsTheBudget) {
  const Text runaway = Text(20000, u'a') + u"!";
  EXPECT_THROW(replace_all(runaway, u"(a+)+$|(*FAIL)", u"", SearchMode{true, false}),
               SearchBudgetError);
  // Work exponential in each line's length at every start position, each within the engine's
  // limit for one position: the positions' sum ends the search.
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

// A verb, a call of the whole pattern or a leading option that changes nothing of a search's
// work does not change its outcome either: each pattern below does what `(\w+\s*)+;$` does
// over 70,000 lines of "cost x1 y2 z3;", under half the budget, and makes the same one
// replacement, the last line.
TEST(PatternAsWritten, AVerbThatChangesNothingOfTheWorkChangesNothingOfTheOutcome) {
  Text model;
  for (int i = 0; i < 70000; ++i) model += i ? u"\ncost x1 y2 z3;" : u"cost x1 y2 z3;";
  const SearchMode mode{true, true};
  const Text expected = model.substr(0, model.size() - 14) + u"ok;";
  for (const char16_t* pattern :
       {u"(\\w+\\s*)+;$", u"(*UCP)(\\w+\\s*)+;$", u"(*UTF)(*NO_START_OPT)(\\w+\\s*)+;$",
        u"(*CRLF)(\\w+\\s*)+;$", u"(\\w+\\s*)+;$(*PRUNE)", u"(\\w+\\s*)+;$(*SKIP)",
        u"(\\w+\\s*)+;$(*COMMIT)", u"(\\w+\\s*)+;$(*THEN)", u"(\\w+\\s*)+;$(*ACCEPT)",
        u"(*MARK:m)(\\w+\\s*)+;$", u"(\\w+\\s*)+;$|@(*FAIL)", u"(\\w+\\s*)+;$|@(?R)",
        u"(\\w+\\s*)+;$|@\\g<0>"}) {
    SCOPED_TRACE(narrow(pattern));
    try {
      EXPECT_TRUE(replace_all(model, pattern, u"ok;", mode) == expected);
    } catch (const SearchBudgetError&) {
      ADD_FAILURE() << "refused as too much work";
    }
  }
}

}  // namespace
