// PCRE2's 16-bit library behind Pattern: compile options for Python's dialect, the budget that
// bounds the work of a whole search, the runs of start positions that bound what the engine
// reads, and the scan with Python's rule for empty matches.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "find/text_pattern.hpp"

#include "find/leading_options.hpp"
#include "find/leading_repeat.hpp"

#include <pcre2.h>

#include <algorithm>
#include <limits>

namespace find {

namespace {

// The work one search may do, in the engine's match-limit units summed over every call the
// search makes. The engine's own limit holds for each start position of a call, so a regular
// expression that needs more than a little at some start position (kQuickLimit below) is
// matched as "(?s:.{0,31}?)\K(?:pattern)" anchored where the scan's run of start positions
// begins (see kRunLength): one call of this scanner tries every start position of the run and
// its limit covers them all. A pattern that the prefix could change is matched as written,
// one start position a call wherever one needs more than a little, each call's limit counted
// the same way. With JIT, `(\w+\s*)+;$` over 100,000
// lines of "cost x1 y2 z3;" needs 142 million units in one call (half the budget with the
// tries below), six words a line need more than the budget, and `(a+)+$` on 20,000 a's and a
// "!" spends it in about a second of a quiet machine's CPU. Counting work, not time, gives
// the same outcome at any load. What the engine reads without counting it is charged in the
// same units (see kScanPerUnit).
constexpr uint64_t kSearchBudget = uint64_t{1} << 29;
// The scanner's first limit: a call that needs more is tried again with twice the limit, so
// the budget is charged the work of every try, the last one's whole limit too. The next call
// starts from half of it, or from all of it where it had to be doubled.
constexpr uint32_t kFirstLimit = 16;
// Before the scanner, the pattern as written is tried with this limit at each start position,
// so that the engine's start-of-match optimisations skip what cannot match (the scanner's
// prefix passes every position: a regular expression with a fixed first letter over 100,000
// lines takes 0.5 ms this way and 13 ms through it). That try is charged one unit for each
// start position it may have passed, and ends in the scanner when a position needs more.
constexpr uint32_t kQuickLimit = 32;
// A counted pattern runs behind a callout at its start, which tells each start position the
// engine tries from a call of the whole pattern within one. It has no quick try without that
// callout: JIT without callouts reads some verbs differently, `a+(*PRUNE)b|a+c` finds "aac"
// in "aaac aab", which the interpreter, and JIT with a callout, do not. (The interpreter
// itself is not used: allowing invalid UTF, it checks the subject to its end at each call,
// and a scan of many hits becomes quadratic; see charge_check.) The callout returns this at the
// next start position when a call is for one position only: no code of the engine's own.
constexpr int kNextStart = -1000;
// And this when the start positions of a call, each charged what it may take, would spend more
// than the budget left: a call of one limit for every position ends there, not at the text's
// end, so its work stays within the budget however many positions it passes.
constexpr int kOverBudget = -1001;
constexpr size_t kNoStart = static_cast<size_t>(-1);
// A start position the counted way tries alone is charged the whole limit of every try, as the
// scanner's run is: the try that ends may have needed all of it. One that needs more than its
// limit is tried again with this many times the limit: the tries that fail are work thrown
// away, at most a third of the limit that ends it rather than all of it as with doubling, for
// about the same charge. Over 100,000 lines of "cost x1 y2 z3;", where each line's first
// position needs ten times the limit it is first tried with, `(\w+\s*)+;$(*PRUNE)` threw away
// 102 million units in tries that failed, and now 38 million.
constexpr uint32_t kStartGrowth = 4;
// The engine's match limit does not count its run through a one-character repeat: JIT runs
// `[a-z]*` to the end of the letters with no unit spent, so `(?=[a-z]*[01])`, whose repeat
// sits where the start-up optimisations cannot skip it, reads the rest of a line at every start
// position, 4 s of CPU over a line of 160,000 letters, and no limit ends it. So a search tries
// its start positions in runs of kRunLength, the engine's offset limit ending each run, over
// the text cut a little past the run (the run's reach) and matched with hard partial matching:
// an attempt that reads to the cut returns as partial, and the run is tried again with twice the
// reach; an attempt that does not reads nothing past the cut, so finds on the cut text what it
// finds on the whole one. Each start position of a run is charged the text it may have read,
// from itself to the cut, one unit for every kScanPerUnit code units (scanning a repeat costs
// half a backtracking step's time or less), so a search that reads far at every
// position ends at the budget as a runaway does, and an ordinary one is charged a few units a
// position. The reach starts at kFirstReach and halves back towards it after each run. The
// engine reads a leading repeat, as in `[a-z]*[01]`, once for all the start positions it
// covers, which nothing it reports tells apart from a read at each: such a pattern is matched
// another way (see kRepeatCallout).
constexpr size_t kRunLength = 32;
// A regular expression that starts with a repeat of one character (see leading_repeat.hpp) is
// matched as written with a callout right behind the repeat, "R(?C255)(?:rest)": the compiled
// matcher still runs the repeat once for all the start positions it covers, and the callout,
// reached at each position it does try and at each length the repeat gives back or takes on,
// charges what the repeat read and what the rest may read from there, before the rest reads
// it: the rest's own length where it repeats nothing without bound, else up to the cut. So
// such a search is charged what it reads as it goes: with a rest of bounded reach it is one
// call over the whole text, where the start-up optimisations see all of it, and otherwise its
// runs grow with the reach. `[a-z]*[01]` reads a line of 160,000 letters a few times over,
// not once for every 32 start positions; a lazy `\w*?(?=[a-z]*[01])`, whose lookahead reads
// to the end of the line after each letter the repeat takes, is charged each of those reads.
constexpr uint32_t kRepeatCallout = 255;
constexpr size_t kFirstReach = 32;
constexpr uint64_t kScanPerUnit = 2;
// Literal text costs at most its length at each start position.
constexpr uint32_t kLiteralMatchLimit = 5'000'000;
// Nesting of backtracking (the interpreter; JIT is bounded by its stack) and heap.
constexpr uint32_t kDepthLimit = 200'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kJitStackMax = 8 * 1024 * 1024;

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
  std::string out;
  for (int i = 0; i < n; ++i) out.push_back(buffer[i] < 0x80 ? static_cast<char>(buffer[i]) : '?');
  return out;
}

PCRE2_SPTR units(TextView text) {
  return reinterpret_cast<PCRE2_SPTR>(text.data());
}

pcre2_code* compile(TextView pattern, uint32_t options, int& error, PCRE2_SIZE& offset) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  pcre2_code* code =
      pcre2_compile(units(pattern), pattern.size(), options, &error, &offset, context);
  pcre2_compile_context_free(context);
  return code;
}

uint32_t capture_count(const pcre2_code* code) {
  uint32_t count = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
  return count;
}

// The valid pattern `pattern` with `head` put between its leading option items (the first
// `lead` units) and the rest, which is closed in a group: lead + head + "(?:" + rest + ")".
// The rest is closed by ")", or, when it ends inside \Q quoting or an extended-mode comment
// that would take the ")" in, by "\E" or a line break before it. Null when no closing gives
// the pattern's own groups.
pcre2_code* compile_wrapped(TextView pattern, size_t lead, TextView head, uint32_t options,
                            uint32_t groups) {
  for (TextView closing : {u")", u"\\E)", u"\n)", u"\\E\n)"}) {
    Text wrapped(pattern.substr(0, lead));
    wrapped.append(head).append(u"(?:").append(pattern.substr(lead)).append(closing);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = compile(wrapped, options, error, offset);
    if (code && capture_count(code) == groups) return code;
    if (code) pcre2_code_free(code);
  }
  return nullptr;
}

// Whether the valid pattern `pattern` may call the whole pattern again: (?R), (?0), \g<0> or
// \g'0'. Read from the text, so a look-alike inside a class or quoting counts too.
bool calls_whole_pattern(TextView pattern) {
  for (TextView marker : {u"(?R", u"(?0", u"\\g<0", u"\\g'0"})
    if (pattern.find(marker) != TextView::npos) return true;
  return false;
}

// Whether the scanner's prefix leaves every match of the valid pattern `pattern` as it is. It
// does not when the pattern recurses into group 0, which would then take the prefix in
// ((?R), (?0), \g<0>, \g'0'), or holds a backtracking verb or (*ACCEPT), which anchored would
// give up the whole scan instead of one start position; nor when a leading option would mean
// something else in front of the prefix. Read from the text after the leading options, so a
// look-alike inside a class or quoting counts too: such a pattern is only matched the counted
// way, which finds the same.
bool prefix_keeps_matches(TextView pattern, const LeadingOptions& lead) {
  if (!lead.keep_matches_behind_prefix) return false;
  TextView rest = pattern.substr(lead.length);
  return rest.find(u"(*") == TextView::npos && !calls_whole_pattern(rest);
}

// Whether the valid pattern `pattern`, matched the counted way, must run each call from the
// scan's own start: a later start offset would change what \G or (*NOTEMPTY_ATSTART) means,
// and after \K a call of the whole pattern cannot be told from the next start position. Read
// from the text: a look-alike counts too.
bool counted_from_scan_start(TextView pattern, const LeadingOptions& lead) {
  return lead.bound_to_start_offset || pattern.find(u"\\G") != TextView::npos ||
         (pattern.find(u"\\K") != TextView::npos && calls_whole_pattern(pattern));
}

// The first unit from `from` up to `upto` that is half of a surrogate pair without its other
// half; npos when there is none.
size_t next_lone_surrogate(TextView text, size_t from, size_t upto) {
  for (size_t i = from; i <= upto && i < text.size(); ++i) {
    char16_t c = text[i];
    if ((c & 0xFC00) == 0xD800) {
      if (i + 1 < text.size() && (text[i + 1] & 0xFC00) == 0xDC00)
        ++i;
      else
        return i;
    } else if ((c & 0xFC00) == 0xDC00) {
      return i;
    }
  }
  return TextView::npos;
}

// Whether the valid pattern `rest` refers to a group by number or name, or to the whole
// pattern: a back reference, a recursion or call, or a condition. Read from the text: a
// look-alike inside a class or quoting counts too.
bool refers_to_groups(TextView rest) {
  for (TextView call : {u"(?R", u"(?&", u"(?P>", u"(?P=", u"(?(", u"\\g", u"\\k"})
    if (rest.find(call) != TextView::npos) return true;
  for (size_t at = rest.find(u'\\'); at != TextView::npos; at = rest.find(u'\\', at + 2))
    if (at + 1 < rest.size() && rest[at + 1] >= u'1' && rest[at + 1] <= u'9') return true;
  for (size_t at = rest.find(u"(?"); at != TextView::npos; at = rest.find(u"(?", at + 2))
    if (at + 2 < rest.size() && (TextView(u"0123456789+-").find(rest[at + 2]) != TextView::npos))
      return true;
  return false;
}

// How far the valid pattern `rest` may read from where it starts: its own length where it
// repeats nothing without bound and refers to no group, else without bound.
size_t reach_after_repeat(TextView rest) {
  if (rest.find_first_of(u"*+{") != TextView::npos || rest.find(u"\\X") != TextView::npos ||
      refers_to_groups(rest))
    return kNoStart;
  return rest.size();
}

// Whether the engine runs `code` by its compiled matcher rather than its interpreter.
bool jit_compiled(const pcre2_code* code) {
  size_t size = 0;
  return pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &size) == 0 && size > 0;
}

uint32_t doubled(uint32_t limit) {
  return limit > std::numeric_limits<uint32_t>::max() / 2 ? std::numeric_limits<uint32_t>::max()
                                                          : limit * 2;
}

}  // namespace

struct Pattern::Engine {
  pcre2_code* code = nullptr;  // the pattern as written
  // A regular expression past its quick try: the pattern behind the scanner's prefix when that
  // keeps its matches, else the pattern as written behind a callout that marks each start
  // position, "(?C)(?:pattern)" after its leading options.
  pcre2_code* scanner = nullptr;
  pcre2_code* counted = nullptr;
  // The pattern with the callout behind its leading repeat, where it has one.
  pcre2_code* tracked = nullptr;
  // `tracked` lacks the capturing group around the repeat: it is used once a run has read past
  // its cut, and a match it finds is matched again by `code` for its groups (see regrouped).
  bool regroup = false;
  // How far what follows a leading repeat may read: its length, where it holds no repeat of
  // its own nor a reference, else as far as the cut.
  size_t rest_reach = kNoStart;
  bool from_scan_start = false;  // each counted call from the scan's own start
  pcre2_match_data* match_data = nullptr;
  pcre2_match_context* match_context = nullptr;
  pcre2_match_context* counting_context = nullptr;  // match_context with the callout
  pcre2_jit_stack* jit_stack = nullptr;

  ~Engine() {
    if (jit_stack) pcre2_jit_stack_free(jit_stack);
    if (counting_context) pcre2_match_context_free(counting_context);
    if (match_context) pcre2_match_context_free(match_context);
    if (match_data) pcre2_match_data_free(match_data);
    if (counted) pcre2_code_free(counted);
    if (scanner) pcre2_code_free(scanner);
    if (tracked) pcre2_code_free(tracked);
    if (code) pcre2_code_free(code);
  }

  mutable uint64_t budget = kSearchBudget;  // work left for this pattern's searches
  mutable uint32_t first_limit = kFirstLimit;
  mutable uint32_t first_start_limit = 2 * kQuickLimit;  // for one start position alone
  mutable size_t reach = kFirstReach;                    // how far past its run the text is cut

  // The current run (see match): start positions up to `last`, the text cut at `end`.
  mutable size_t last = 0;
  mutable size_t end = 0;

  // What the callout behind a leading repeat saw in the current call: the start position it
  // last stood at, how far the repeat had read from there, and the code units charged since.
  mutable size_t repeat_start = kNoStart;
  mutable size_t repeat_end = 0;
  mutable uint64_t read = 0;

  // What the callout of `counted` saw in the current call.
  mutable size_t start = kNoStart;    // the start position being tried
  mutable size_t next_start = 0;      // the next one, when the call is for one position only
  mutable uint64_t starts = 0;        // start positions tried
  mutable uint64_t start_charge = 0;  // what each may take in a call of one limit for all, or 0
  mutable bool one_start_only = false;
  // A start position the callout fails at once: where a call starts only for its offset.
  mutable size_t passed_over = kNoStart;

  // One call of `matcher` within the current run: start positions from `from` to `last`, the
  // text cut at `end`, an attempt that reads to the cut returning PCRE2_ERROR_PARTIAL.
  int call(const pcre2_code* matcher, pcre2_match_context* context, TextView text, size_t from,
           uint32_t options) const {
    charge_check(matcher, from);
    pcre2_set_offset_limit(context, last);
    if (end < text.size()) options |= PCRE2_PARTIAL_HARD;
    repeat_start = kNoStart;
    read = 0;
    int rc = pcre2_match(matcher, units(text), end, from, options, match_data, context);
    if (matcher == tracked) {
      if (rc == kOverBudget) charge(budget);
      charge(read / kScanPerUnit);
    }
    return rc;
  }

  // What a unit the engine counts in a call from `from` is charged. Where the run's reach has
  // grown, some position read far past it, and each unit may be followed by such a read, as a
  // lazy repeat's step is by a lookahead reading to the end of the line: a unit is then charged
  // as a read from `from` to the cut, and a call's limit is kept within the budget so charged.
  uint64_t unit_cost(size_t from) const {
    return reach > kFirstReach ? std::max<uint64_t>(1, (end - std::min(from, end)) / kScanPerUnit)
                               : 1;
  }

  // The limit `limit` as far as the budget allows at `per_unit` a unit; the budget is spent
  // where it allows none.
  uint32_t within_budget(uint64_t limit, uint64_t per_unit) const {
    limit = std::min(limit, budget / per_unit);
    if (limit == 0) charge(budget);
    return static_cast<uint32_t>(limit);
  }

  // One call of the scanner from `from`, retried with twice the limit while the limit is
  // what stops it, each unit charged at unit_cost. Throws SearchBudgetError once the budget is
  // spent.
  int budgeted_match(TextView text, size_t from, uint32_t options) const {
    const uint64_t per_unit = unit_cost(from);
    uint32_t limit = first_limit;
    for (;;) {
      limit = within_budget(limit, per_unit);
      pcre2_set_match_limit(match_context, limit);
      int rc = call(scanner, match_context, text, from, options);
      if (rc != PCRE2_ERROR_MATCHLIMIT) {
        // A run's call may have needed all of its limit: charged that. The next run starts
        // from it where this one had to double it, else from half of it.
        charge(limit * per_unit);
        first_limit = std::max(kFirstLimit, limit == first_limit ? limit / 2 : limit);
        return rc;
      }
      charge(limit * per_unit);
      limit = doubled(limit);
    }
  }

  void charge(uint64_t units) const {
    budget -= std::min(budget, units);
    if (budget == 0) throw SearchBudgetError("the search ran past its budget of work");
  }

  // Charged before each call of `matcher` from `from`. Where the compiled matcher is missing
  // (JIT refused the pattern), the interpreter checks the text's UTF-16 from `from` to the cut
  // at every call, work its match limit does not count: a unit for each code unit checked.
  void charge_check(const pcre2_code* matcher, size_t from) const {
    if (!jit_compiled(matcher)) charge(end - from + 1);
  }

  // What the start positions `first` to `upto` of the current run may have read: each from
  // itself to the cut.
  void charge_reading(size_t first, size_t upto) const {
    upto = std::clamp(upto, first, end);
    const uint64_t positions = upto - first + 1;
    const uint64_t read = positions * (end - upto) + positions * (positions - 1) / 2;
    charge(read / kScanPerUnit + 1);
  }

  // The callout behind a leading repeat, reached at each start position the matcher tries past
  // the repeat and again at each length the repeat gives back or takes on: charges what the
  // repeat read since it was last here, and what the rest may read, up to the cut. Ends the
  // call once that would spend the budget.
  static int after_repeat(pcre2_callout_block* block, void* data) {
    const Engine& engine = *static_cast<const Engine*>(data);
    if (block->callout_number != kRepeatCallout) return 0;
    const size_t at = std::min<size_t>(block->current_position, engine.end);
    if (block->start_match != engine.repeat_start) {
      engine.repeat_start = block->start_match;
      engine.repeat_end = block->start_match;
      ++engine.starts;
    }
    if (at > engine.repeat_end) {
      engine.read += at - engine.repeat_end;
      engine.repeat_end = at;
    }
    engine.read += std::min(engine.end - at, engine.rest_reach) + 1;
    const uint64_t spent = engine.read / kScanPerUnit + engine.starts * engine.start_charge;
    return spent >= engine.budget ? kOverBudget : 0;
  }

  // The callout at the start of `counted`, reached at each start position and again by each
  // call of the whole pattern within one. Ends a call for one start position at the next.
  static int at_start(pcre2_callout_block* block, void* data) {
    const Engine& engine = *static_cast<const Engine*>(data);
    if (block->start_match == engine.passed_over) return 1;
    if (block->start_match == engine.start) return 0;
    if (engine.one_start_only && engine.start != kNoStart) {
      engine.next_start = block->start_match;
      return kNextStart;
    }
    engine.start = block->start_match;
    ++engine.starts;
    if (engine.start_charge != 0 && engine.starts * engine.start_charge >= engine.budget)
      return kOverBudget;
    return 0;
  }

  int counted_call(TextView text, size_t from, uint32_t options, uint32_t limit,
                   bool one_start) const {
    start = kNoStart;
    starts = 0;
    one_start_only = one_start;
    pcre2_set_match_limit(counting_context, limit);
    return call(counted, counting_context, text, from, options);
  }

  // The start positions a call from `from` may have passed: up to its match, else the run's.
  uint64_t positions_passed(size_t from, int rc) const {
    return (rc >= 0 ? pcre2_get_startchar(match_data) : last) - from + 1;
  }

  // The pattern as written from `from`, its start positions as the engine picks them: all of
  // them with kQuickLimit each, charged as the quick try is; where one needs more, that one
  // alone, its limit grown by kStartGrowth while it is what stops the call, and then on from
  // the next.
  int counted_match(TextView text, size_t from, uint32_t options) const {
    if (from_scan_start) return counted_in_one_call(text, from, options);
    for (;;) {
      int rc = counted_call(text, from, options, kQuickLimit, false);
      if (rc != PCRE2_ERROR_MATCHLIMIT) {
        charge(positions_passed(from, rc));
        return rc;
      }
      const size_t at = start == kNoStart ? from : start;
      charge(at - from + 1);
      if (at != from) options = 0;  // the scan's options hold for its own start only
      const uint64_t per_unit = unit_cost(at);
      uint32_t limit = first_start_limit;
      for (;;) {
        limit = within_budget(limit, per_unit);
        rc = counted_call(text, at, options, limit, true);
        charge(limit * per_unit);
        if (rc != PCRE2_ERROR_MATCHLIMIT) break;
        limit = limit > std::numeric_limits<uint32_t>::max() / kStartGrowth
                    ? std::numeric_limits<uint32_t>::max()
                    : limit * kStartGrowth;
      }
      first_start_limit = std::max(2 * kQuickLimit, limit / 2);
      if (rc != kNextStart) return rc;
      from = next_start;
      options = 0;
    }
  }

  // The pattern as written from `from` in one call, every start position under the same
  // limit, doubled while it is what stops the call; each position tried is charged half the
  // limit, as it may have needed that much, and the call ends once they would spend the budget.
  int counted_in_one_call(TextView text, size_t from, uint32_t options) const {
    const uint64_t per_unit = unit_cost(from);
    uint32_t limit = kQuickLimit;
    for (;;) {
      limit = within_budget(limit, per_unit);
      const uint64_t half = limit / 2 * per_unit;
      start_charge = limit == kQuickLimit ? 1 : half;
      int rc = counted_call(text, from, options, limit, false);
      start_charge = 0;
      if (rc == kOverBudget) charge(budget);
      if (rc != PCRE2_ERROR_MATCHLIMIT) {
        charge(limit == kQuickLimit ? positions_passed(from, rc) : starts * half);
        return rc;
      }
      charge((starts + 1) * half);
      limit = doubled(limit);
    }
  }

  // The groups of the match `code` found where it lacks the capturing group around its leading
  // repeat: the pattern as written, from the match's start alone (the offset limit, not
  // anchoring, which starts elsewhere where that position is not valid UTF-16) and with the
  // options that held there, finds the same match with them. Charged as a start position tried
  // alone is, and what the match read again.
  int regrouped(TextView text, uint32_t options) const {
    const size_t at = pcre2_get_startchar(match_data);
    const size_t* ov = pcre2_get_ovector_pointer(match_data);
    const Span found{ov[0], ov[1]};
    const size_t read = std::max(found.end, repeat_start == at ? repeat_end : at) - at;
    pcre2_set_offset_limit(match_context, at);
    uint32_t limit = kQuickLimit;
    for (;;) {
      limit = within_budget(limit, 1);
      pcre2_set_match_limit(match_context, limit);
      const int rc =
          pcre2_match(code, units(text), text.size(), at, options, match_data, match_context);
      charge(limit);
      if (rc != PCRE2_ERROR_MATCHLIMIT) {
        charge(read / kScanPerUnit + 1);
        if (rc >= 0 && Span{ov[0], ov[1]} == found) return rc;
        if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) return rc;
        throw PatternError("the match lost its groups");
      }
      limit = doubled(limit);
    }
  }

  // A pattern with a leading repeat from `from`, its start positions as the engine picks them:
  // all of them with kQuickLimit each, charged as the quick try is; where one needs more, from
  // that one to the end of its line (or kRunLength positions, if more) with a higher limit,
  // doubled while it is what stops the call, each position tried charged half of it as it may
  // have needed that much, the call ended once they would spend the budget; then on from the
  // next line with kQuickLimit. (A repeat such as `.*` that gives back letter by letter spends
  // a unit at each, so a long line needs more than kQuickLimit at its start. The first position
  // of a call is always tried, so the calls start at lines where the engine would pass over
  // the rest of one.) The scanner is not used: its prefix would make the compiled matcher run
  // the repeat from every start position.
  int tracked_match(TextView text, size_t from, uint32_t options) const {
    const size_t run_last = last;
    for (;;) {
      pcre2_set_match_limit(match_context, kQuickLimit);
      int rc = call(tracked, match_context, text, from, options);
      if (rc != PCRE2_ERROR_MATCHLIMIT) {
        charge(positions_passed(from, rc));
        return rc;
      }
      // The position the limit stopped: the last the callout saw.
      const size_t at = repeat_start == kNoStart ? from : repeat_start;
      charge(at - from + 1);
      if (at != from) options = 0;  // the scan's options hold for its own start only
      const size_t line_end = text.find(u'\n', at);
      last = std::min(run_last, std::max(at + kRunLength - 1, line_end));
      // What follows the repeat reads no further than its length, or is charged at unit_cost.
      const uint64_t per_unit = rest_reach == kNoStart ? unit_cost(at) : 1;
      uint32_t limit = first_start_limit;
      for (;;) {
        limit = within_budget(limit, per_unit);
        pcre2_set_match_limit(match_context, limit);
        starts = 0;
        start_charge = limit / 2 * per_unit;
        rc = call(tracked, match_context, text, at, options);
        start_charge = 0;
        if (rc != PCRE2_ERROR_MATCHLIMIT) break;
        charge((starts + 1) * (limit / 2) * per_unit);
        limit = doubled(limit);
      }
      charge(std::max<uint64_t>(starts, 1) * (limit / 2) * per_unit);
      first_start_limit = std::max(2 * kQuickLimit, limit / 2);
      const size_t upto = last;
      last = run_last;
      if (rc != PCRE2_ERROR_NOMATCH || upto >= run_last) return rc;
      from = upto + 1;
      if ((text[from - 1] & 0xFC00) == 0xD800 && from < text.size() &&
          (text[from] & 0xFC00) == 0xDC00)
        ++from;
      if (from > run_last) return rc;
      options = 0;
    }
  }

  // The pattern as written from `from`, with kQuickLimit at each start position; none when a
  // position needed more.
  std::optional<int> quick_match(TextView text, size_t from, uint32_t options) const {
    pcre2_set_match_limit(match_context, kQuickLimit);
    int rc = call(code, match_context, text, from, options);
    charge(positions_passed(from, rc));
    if (rc == PCRE2_ERROR_MATCHLIMIT) return std::nullopt;
    return rc;
  }

  // The cut of a run whose last start position is `upto`: `reach` units on, not between the
  // halves of a surrogate pair, which the engine would read as two invalid units.
  size_t cut_after(TextView text, size_t upto) const {
    size_t at = upto + 1 + std::min(reach, text.size());
    if (at >= text.size()) return text.size();
    if ((text[at - 1] & 0xFC00) == 0xD800 && (text[at] & 0xFC00) == 0xDC00) ++at;
    return at;
  }

  // The first match that starts at or after `from`: true with it in match_data, false for no
  // match. `options` hold for the start at `from` only. The start positions are tried in runs
  // (see kRunLength).
  bool match(TextView text, size_t from, uint32_t options) const {
    // Literal text: at most its length read at each position.
    if (!scanner && !counted && !tracked) {
      int rc =
          pcre2_match(code, units(text), text.size(), from, options, match_data, match_context);
      return matched(rc);
    }
    bool scanning = false;  // a position needed more than the quick try: the scanner goes on
    bool tracking = tracked && !regroup;  // the start positions are tried by tracked_match
    const uint32_t scan_options = options;
    size_t run = from;
    while (run <= text.size()) {
      if (tracking && rest_reach != kNoStart) {
        // Charged all it reads as it goes: one call over the rest of the text, where the
        // matcher's start-up optimisations see the whole of it.
        last = end = text.size();
      } else {
        // A tracked run grows with its reach, as what it reads is charged as it goes.
        const size_t length = tracking ? std::max(kRunLength, reach) : kRunLength;
        last = std::min(text.size(), run + length - 1);
        end = cut_after(text, last);
      }
      // Bound to the scan's own start, a later run calls from the position before its own,
      // which the callout fails, so that \G and (*NOTEMPTY_ATSTART) hold nowhere in the run.
      const bool shifted = counted && from_scan_start && run != from;
      passed_over = shifted ? run - 1 : kNoStart;
      int rc = 0;
      if (counted) {
        rc = counted_match(text, shifted ? run - 1 : run, options);
      } else if (tracking) {
        rc = tracked_match(text, run, options);
      } else if (std::optional<int> quick =
                     scanning ? std::nullopt : quick_match(text, run, options)) {
        rc = *quick;
      } else {
        scanning = true;
        rc = budgeted_match(text, run, options);
      }
      passed_over = kNoStart;
      if (rc == PCRE2_ERROR_PARTIAL) {
        // Tracked, the calls charged what the positions before the one that read to the cut
        // read; that one read from where it started.
        if (tracking) {
          charge((end - pcre2_get_startchar(match_data)) / kScanPerUnit + 1);
        } else {
          charge_reading(run, last);
          tracking = regroup;  // the run again, charged what it reads
        }
        reach = std::min<size_t>(reach * 2, text.size());
        continue;
      }
      if (!tracking) {  // each position may have read to the cut
        const size_t* ov = pcre2_get_ovector_pointer(match_data);
        charge_reading(run, rc < 0 ? last : scanning ? ov[0] : pcre2_get_startchar(match_data));
      }
      reach = std::max(kFirstReach, reach / 2);
      if (rc >= 0 && tracking && regroup)
        rc = regrouped(text, pcre2_get_startchar(match_data) == from ? scan_options : 0);
      if (matched(rc)) return true;
      size_t next = last + 1;
      // The scanner's prefix cannot step over a unit that is not valid UTF-16: go on behind it.
      if (scanning && !tracking) {
        const size_t invalid = next_lone_surrogate(text, run, last);
        if (invalid < last) next = invalid + 1;
      }
      if (next < text.size() && (text[next - 1] & 0xFC00) == 0xD800 &&
          (text[next] & 0xFC00) == 0xDC00)
        ++next;
      run = next;
      options = 0;
    }
    return false;
  }

  // Whether the call that returned `rc` found a match; throws for what is not "no match".
  bool matched(int rc) const {
    if (rc >= 0) {
      const size_t* ov = pcre2_get_ovector_pointer(match_data);
      if (ov[0] > ov[1]) throw PatternError("match ends before it starts");
      return true;
    }
    switch (rc) {
      case PCRE2_ERROR_NOMATCH:
        return false;
      case PCRE2_ERROR_MATCHLIMIT:
      case PCRE2_ERROR_DEPTHLIMIT:
      case PCRE2_ERROR_HEAPLIMIT:
      case PCRE2_ERROR_JIT_STACKLIMIT:
        throw SearchBudgetError("match failed: " + error_text(rc));
      default:
        throw PatternError("match failed: " + error_text(rc));
    }
  }
};

std::optional<Span> Match::group(size_t n) const {
  if (n >= set_pairs_ || ovector_[2 * n] == PCRE2_UNSET) return std::nullopt;
  return Span{ovector_[2 * n], ovector_[2 * n + 1]};
}

Pattern::Pattern(TextView pattern, SearchMode mode) : engine_(std::make_unique<Engine>()) {
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  // A literal pattern goes to the engine as it is, so no character of it has a meaning.
  options |= mode.regex ? PCRE2_UCP | PCRE2_ALT_BSUX : PCRE2_LITERAL;
  if (!mode.case_sensitive) options |= PCRE2_CASELESS;

  int error = 0;
  PCRE2_SIZE offset = 0;
  engine_->code = compile(pattern, options, error, offset);
  if (!engine_->code)
    throw PatternError(error_text(error) + " at position " + std::to_string(offset));
  const LeadingOptions lead = leading_options(pattern);
  // Matched with the leading options that change what is found (see LeadingOptions); the
  // errors above still see the pattern as the user wrote it. Read from the text, so a verb's
  // look-alike inside a class or quoting counts as a verb.
  const bool verbs = pattern.substr(lead.length).find(u"(*") != TextView::npos;
  const Text& kept = verbs ? lead.kept : lead.kept_without_verbs;
  const Text matched = kept + Text(pattern.substr(lead.length));
  if (mode.regex) {  // matched in runs of start positions (see kRunLength): an offset limit
    options |= PCRE2_USE_OFFSET_LIMIT;
    pcre2_code_free(engine_->code);
    engine_->code = compile(matched, options, error, offset);
    if (!engine_->code) throw PatternError("the pattern cannot be matched without its switches");
  }
  pcre2_code* matcher = engine_->code;
  const uint32_t groups = capture_count(engine_->code);
  // A pattern the scanner's prefix keeps is matched as written with the callout behind its
  // leading repeat where it has one (and no callout of its own), else behind the prefix; any
  // other regular expression is matched as written, counted.
  const bool scannable = mode.regex && prefix_keeps_matches(pattern, lead);
  const TextView rest = pattern.substr(lead.length);
  // A capturing group around the repeat would keep the compiled matcher from passing over what
  // the repeat read, with the callout behind it: such a pattern is tracked without the group
  // where nothing after it refers to groups, only once a run has read past its cut (before, the
  // scanner's way, which needs no second match), and a match it finds is matched again as
  // written for its groups.
  const LeadingRepeat repeat =
      scannable && rest.find(u"(?C") == TextView::npos ? leading_repeat(rest) : LeadingRepeat{};
  const TextView after = rest.substr(repeat.length);
  if (repeat.length > 0 && !(repeat.captured && refers_to_groups(after))) {
    Text tracked_text = kept;
    if (repeat.captured)
      tracked_text.append(u"(?:").append(
          rest.substr(repeat.opening, repeat.length - repeat.opening));
    else
      tracked_text.append(rest.substr(0, repeat.length));
    const size_t lead_length = tracked_text.size();
    tracked_text.append(after);
    const std::string head = "(?C" + std::to_string(kRepeatCallout) + ")";
    // Not anchored to line starts where it begins with `.*`, as the engine otherwise takes it:
    // a unit that is not valid UTF-16 stops the dot, so a match may start behind one mid-line.
    // The positions inside what the repeat read still fail at once.
    if (pcre2_code* tracked = compile_wrapped(
            tracked_text, lead_length, Text(head.begin(), head.end()),
            options | PCRE2_NO_DOTSTAR_ANCHOR, groups - (repeat.captured ? 1 : 0))) {
      engine_->tracked = tracked;
      engine_->regroup = repeat.captured;
      if (!engine_->regroup) matcher = tracked;
      engine_->rest_reach = reach_after_repeat(after);
    }
  }
  if (scannable && (!engine_->tracked || engine_->regroup)) {
    const std::string prefix = "(?s:.{0," + std::to_string(kRunLength - 1) + "}?)\\K";
    engine_->scanner = compile_wrapped(matched, kept.size(), Text(prefix.begin(), prefix.end()),
                                       options | PCRE2_ANCHORED, groups);
    if (!engine_->scanner) throw PatternError("the pattern cannot be scanned");
    matcher = engine_->scanner;
  } else if (mode.regex && !scannable) {
    engine_->counted = compile_wrapped(matched, kept.size(), u"(?C)", options, groups);
    if (!engine_->counted) throw PatternError("the pattern cannot be counted");
    engine_->from_scan_start = counted_from_scan_start(pattern, lead);
    matcher = engine_->counted;
  }

  engine_->match_data = pcre2_match_data_create_from_pattern(matcher, nullptr);
  engine_->match_context = pcre2_match_context_create(nullptr);
  if (!engine_->match_data || !engine_->match_context)
    throw PatternError("out of memory for the pattern");
  pcre2_set_match_limit(engine_->match_context, kLiteralMatchLimit);
  pcre2_set_depth_limit(engine_->match_context, kDepthLimit);
  pcre2_set_heap_limit(engine_->match_context, kHeapLimitKiB);
  // A run's call over a cut text asks for hard partial matching, which has code of its own.
  const uint32_t jit_modes = PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD;
  if (engine_->scanner) pcre2_jit_compile(engine_->code, jit_modes);
  if (engine_->regroup) pcre2_jit_compile(engine_->tracked, jit_modes);
  if (pcre2_jit_compile(matcher, mode.regex ? jit_modes : PCRE2_JIT_COMPLETE) == 0) {
    engine_->jit_stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
    if (engine_->jit_stack)
      pcre2_jit_stack_assign(engine_->match_context, nullptr, engine_->jit_stack);
  }
  if (engine_->tracked)
    pcre2_set_callout(engine_->match_context, &Engine::after_repeat, engine_.get());
  if (engine_->counted) {
    engine_->counting_context = pcre2_match_context_copy(engine_->match_context);
    if (!engine_->counting_context) throw PatternError("out of memory for the pattern");
    pcre2_set_callout(engine_->counting_context, &Engine::at_start, engine_.get());
  }
}

Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

size_t Pattern::group_count() const {
  uint32_t count = 0;
  pcre2_pattern_info(engine_->code, PCRE2_INFO_CAPTURECOUNT, &count);
  return count;
}

std::optional<size_t> Pattern::group_number(TextView name) const {
  Text terminated(name);
  int number = pcre2_substring_number_from_name(engine_->code, units(terminated));
  if (number < 0) return std::nullopt;
  return static_cast<size_t>(number);
}

std::optional<Span> Pattern::search(TextView text, size_t from) const {
  if (from > text.size() || !engine_->match(text, from, 0)) return std::nullopt;
  const size_t* ov = pcre2_get_ovector_pointer(engine_->match_data);
  return Span{ov[0], ov[1]};
}

void Pattern::scan(TextView text, const std::function<bool(const Match&)>& visit) const {
  size_t from = 0;
  uint32_t options = 0;
  while (from <= text.size() && engine_->match(text, from, options)) {
    const size_t* ov = pcre2_get_ovector_pointer(engine_->match_data);
    Match match(ov, pcre2_get_ovector_count(engine_->match_data));
    if (!visit(match)) return;
    // After an empty match the next one may start at the same place only when it is not
    // empty; after any other match, an empty one right at its end counts.
    options = ov[0] == ov[1] ? PCRE2_NOTEMPTY_ATSTART : 0;
    from = ov[1];
  }
}

std::optional<Span> Pattern::first(TextView text) const {
  std::optional<Span> found;
  scan(text, [&](const Match& m) {
    found = m.span();
    return false;
  });
  return found;
}

}  // namespace find
