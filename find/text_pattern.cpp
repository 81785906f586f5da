// PCRE2's 16-bit library behind Pattern: compile options for Python's dialect, the calls over
// runs of start positions (or the callout) that hold a search to its budget, and the scan.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "find/text_pattern.hpp"

#include <pcre2.h>
#include <time.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "find/leading_options.hpp"
#include "find/leading_repeat.hpp"

namespace find {

namespace {

// A regular expression is compiled as written, and a call of the engine is limited to a run
// of start positions (an offset limit): where no match starts in a run, the next call goes on
// from the run's end, after a look at the clock. Inside one start position the engine's own
// limits hold (kMatchLimit and the others). The runs grow while their calls are quick and
// shrink when one takes long, so a pattern that does much work at every position of a long
// line (a lookahead over 100,000 letters) meets the clock every few milliseconds, and one the
// engine passes over at once (its start-up optimisations, all kept) costs a call or a few.
// Where one start position alone can take seconds, a leading repeat followed by another that
// rereads the line, the counting callout (below) sits right behind the first repeat as well
// (see counted_repeat_end).
//
// A pattern whose matches a split call would change keeps one call over the whole text: a
// (*COMMIT) or (*SKIP) acts across start positions, \G and (*NOTEMPTY_ATSTART) look at the
// call's start. It is compiled with a callout that only counts its calls and, every so
// many calls, reads the thread's CPU time, ending the engine's call past the budget. It sits
// at the start of the pattern (behind the leading option items), where the engine reaches it
// at each start position it tries; or behind the pattern's fixed start (see
// leading_repeat.hpp), which each position passes or fails at once: `x\[(?C)\d+\]` is not
// called at each "x" of a model without a hit; or right behind a leading repeat of one
// character, where it is reached at each position tried and at each length the repeat gives
// back or takes on. In front of such a repeat it would stop the compiled matcher
// from passing over the positions the repeat has read: over a line of 160,000 letters
// `(?C)[a-z]*[01]` takes 4 s, `[a-z]*(?C)[01]` 0.1 ms as the pattern alone does. A pattern the
// engine tries only at line starts or at one position (`^…`, or `.*…` on a text of valid
// UTF-16) keeps it at the start, where it is reached once a line instead of at each letter
// that `.*` gives back.
constexpr TextView kCallout = u"(?C255)";
// A call of the callout costs some 13 ns with the compiled matcher; a read of the thread's CPU
// time about 1 us (a system call), of the wall clock 30 ns. So the calls are counted, the wall
// clock is read about every kWallInterval (every kMaxStride calls at most, every call where
// they come slower), and the CPU time once kCpuInterval of wall time has passed since it was
// last read: under 1% of a search's time, and a search ends within a few kWallInterval's
// worth of calls past its budget.
constexpr int64_t kMaxStride = 1024;
constexpr int64_t kWallInterval = 10'000;  // ns
constexpr int64_t kCpuInterval = 100'000;  // ns
// The runs of start positions of a split call, in code units: the first and the longest; a
// run that took less than kQuickRun grows by as many times as it took less (2 to 64), and one
// that took over kSlowRun halves. A call costs some 0.1 us of its own (over 3,000,000 units
// without a match, runs of 1,024 take 0.67 ms where one call takes 0.51), but the engine's
// start-up optimisations work per call: over one line of 30,000 letters `(.+)(c)|d` reads
// the line once in each call, so runs grow fast where they are quick. The longest run bounds
// a call where positions turn costly after cheap ones, such as a lookahead that reads to the
// end of a line of 100,000 letters (some 50 us a position) after the lines of a model.
constexpr size_t kFirstRun = 1024;
constexpr size_t kLongestRun = size_t{1} << 16;
constexpr int64_t kQuickRun = 1'000'000;  // ns
constexpr int64_t kSlowRun = 5'000'000;   // ns

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

int64_t clock_ns(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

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

Code compile(TextView pattern, uint32_t options, int& error, PCRE2_SIZE& offset) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  Code code(pcre2_compile(units(pattern), pattern.size(), options, &error, &offset, context));
  pcre2_compile_context_free(context);
  return code;
}

uint32_t capture_count(const pcre2_code* code) {
  uint32_t count = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
  return count;
}

// `text`, a valid pattern with a callout put in, compiled when it has `groups` capturing groups.
Code compile_with_groups(TextView text, uint32_t options, uint32_t groups) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code = compile(text, options, error, offset);
  if (code && capture_count(code.get()) != groups) code.reset();
  return code;
}

// The valid pattern `pattern` with `head` put between its leading option items (the first
// `lead` units) and the rest, which is closed in a group: lead + head + "(?:" + rest + ")". The
// rest is closed by ")", or, when it ends inside \Q quoting or an extended-mode comment that
// would take the ")" in, by "\E" or a line break before it. Null when no closing gives the
// pattern's own groups.
Code compile_wrapped(TextView pattern, size_t lead, TextView head, uint32_t options,
                     uint32_t groups) {
  for (TextView closing : {u")", u"\\E)", u"\n)", u"\\E\n)"}) {
    Text wrapped(pattern.substr(0, lead));
    wrapped.append(head).append(u"(?:").append(pattern.substr(lead)).append(closing);
    if (Code code = compile_with_groups(wrapped, options, groups)) return code;
  }
  return nullptr;
}

// Where the engine tries `code`: 0 at every start position, else only at the start offset
// (bit 2) or only there and behind line breaks (bit 1).
uint32_t confinement(const pcre2_code* code) {
  uint32_t all = 0, first = 0;
  pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &all);
  pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &first);
  return ((all & PCRE2_ANCHORED) != 0 ? 2 : 0) | (first == 2 ? 1 : 0);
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

// Whether `text`, a part of a valid pattern, holds a repeat without an upper bound: `*`, `+`
// or `{n,}`. Read from the text: a look-alike inside a class or quoting counts too.
bool unbounded_repeat(TextView text) {
  if (text.find_first_of(u"*+") != TextView::npos) return true;
  for (size_t at = text.find(u",}"); at != TextView::npos; at = text.find(u",}", at + 2))
    if (at > 0 && text[at - 1] >= u'0' && text[at - 1] <= u'9') return true;
  return false;
}

// Whether `text`, a part of a valid pattern, holds a repeat of more than two lengths: `*`, `+`
// or a count in braces. Read from the text as unbounded_repeat is.
bool repeats(TextView text) {
  if (text.find_first_of(u"*+") != TextView::npos) return true;
  for (size_t at = text.find(u'{'); at != TextView::npos; at = text.find(u'{', at + 1))
    if (at + 1 < text.size() && text[at + 1] >= u'0' && text[at + 1] <= u'9') return true;
  return false;
}

// Whether the search of `pattern` is held to its budget between calls over runs of start
// positions, read from the pattern's text (a look-alike inside a class or quoting counts too).
// Not where a split call would change the matches: a (*COMMIT) or (*SKIP) acts past the start
// position it is met at, \G and (*NOTEMPTY_ATSTART) see the call's start. Nor where one start
// position alone can take seconds, which only a callout inside the call stops: a repeat
// before a look-around that holds one without a bound gives the look-around's read to the
// line end for each length the repeat takes (`\w*?(?=[a-z]*[01])` over a line of 160,000
// letters spends some 9 ms at each position, `[a-z]{0,15}?(?=[a-z]*[01])` some 1.6 ms).
bool splits(TextView pattern) {
  for (TextView item : {u"(*COMMIT", u"(*SKIP", u"\\G", u"(*NOTEMPTY_ATSTART"})
    if (pattern.find(item) != TextView::npos) return false;
  const TextView rest = pattern.substr(leading_options_length(pattern));
  for (TextView look : {u"(?=", u"(?!", u"(?<=", u"(?<!"}) {
    for (size_t at = rest.find(look); at != TextView::npos; at = rest.find(look, at + 1))
      if (repeats(rest.substr(0, at)) && unbounded_repeat(rest.substr(at))) return false;
  }
  return true;
}

// Where the counting callout goes in a pattern whose calls are split (see splits) but whose
// one start position can run for seconds: behind a leading repeat without a bound (after the
// fixed start) that is followed by another such repeat, which rereads the rest of the line for
// each length the first one gives back. `\w+[^\n]++;` over a line of 112,000 letters that ends
// in ";" spends some 0.15 s at each start position, where nothing between runs can stop it.
// There the callout is reached at each length the repeat gives back, and the engine keeps its
// start-up optimisations: over the same line without the ";" the required character still
// refuses the pattern at once, and a repeat the engine makes possessive (`\w+\s*=`) stays so.
// Not in or behind a capturing group, where it would stop that: `(\w+(?C))\s*=` over a line
// of 100,000 letters and ";=" runs for seconds (0.3 ms without). 0 where no callout goes.
size_t counted_repeat_end(TextView pattern) {
  const size_t lead = leading_options_length(pattern);
  const TextView rest = pattern.substr(lead);
  const size_t fixed = leading_fixed_length(rest);
  const LeadingRepeat repeat = leading_repeat(rest.substr(fixed));
  if (repeat.length == 0 || repeat.captured) return 0;
  const TextView repeated = rest.substr(fixed, repeat.length - (repeat.opening > 0 ? 1 : 0));
  const bool possessive = repeated.size() > 2 && repeated.back() == u'+' &&
                          TextView(u"*+}").find(repeated[repeated.size() - 2]) != TextView::npos;
  if (possessive || !unbounded_repeat(repeated.substr(repeat.opening)) ||
      !unbounded_repeat(rest.substr(fixed + repeat.length)))
    return 0;
  return lead + fixed + repeat.length;
}

bool high_surrogate(char16_t c) {
  return (c & 0xFC00) == 0xD800;
}
bool low_surrogate(char16_t c) {
  return (c & 0xFC00) == 0xDC00;
}

// How far from `at` the units of `text` hold no surrogate, in blocks of kBlock: a block that
// holds one is where this stops.
#if defined(__SSE2__)
constexpr size_t kBlock = 8;
size_t surrogate_free_until(TextView text, size_t at) {
  const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  for (; at + kBlock <= text.size(); at += kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, mask), surrogate)) != 0) break;
  }
  return at;
}
#else
constexpr size_t kBlock = 1;
size_t surrogate_free_until(TextView text, size_t at) {
  while (at < text.size() && (text[at] & 0xF800) != 0xD800) ++at;
  return at;
}
#endif

// Whether every surrogate of `text` is half of a pair.
bool valid_utf16(TextView text) {
  const size_t n = text.size();
  for (size_t i = 0;;) {
    i = surrogate_free_until(text, i);
    if (i >= n) return true;
    for (const size_t stop = std::min(n, i + kBlock); i < stop; ++i) {
      if (high_surrogate(text[i]) && i + 1 < n && low_surrogate(text[i + 1]))
        ++i;
      else if (high_surrogate(text[i]) || low_surrogate(text[i]))
        return false;
    }
  }
}

// The compiled matcher's stack for the searches of the calling thread, made once: making one
// for each search cost as much as compiling its pattern.
pcre2_jit_stack* thread_jit_stack() {
  struct Stack {
    pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
    ~Stack() {
      if (stack) pcre2_jit_stack_free(stack);
    }
  };
  thread_local Stack held;
  return held.stack;
}

// The start of the character after the one at `at`: a surrogate pair is one.
size_t step_character(TextView text, size_t at) {
  ++at;
  if (at < text.size() && low_surrogate(text[at]) && high_surrogate(text[at - 1])) ++at;
  return at;
}

}  // namespace

struct Pattern::Engine {
  Text pattern;
  uint32_t options = 0;  // compile options
  bool regex = false;
  // The pattern as written (or as `split_text` has it): group names and numbers, and literal
  // text's matcher. A regular
  // expression is compiled with PCRE2_NO_DOTSTAR_ANCHOR: a unit that is not valid UTF-16 stops a
  // dot, so a match of `.*x` may start right behind one, mid-line, where the engine anchoring
  // `.*` to line starts would not look. Where calls are split into runs it is compiled for
  // them (PCRE2_USE_OFFSET_LIMIT) and is also the matcher for texts of the kind of forms[1].
  Code code;
  uint32_t groups = 0;
  // The engine anchors the pattern without that option (it starts with `.*`): on a text of
  // valid UTF-16 it is matched so, which finds the same and tries each line once.
  bool anchoring_matters = false;
  // Where the engine tries the pattern (see confinement) on each kind of text (see forms).
  uint32_t confined[2] = {0, 0};
  // The newline is CRLF, ANY or ANYCRLF: a step over a character goes over a CRLF whole.
  bool crlf = false;
  // Calls go over runs of start positions (see splits), in runs of `run` units, of the pattern
  // as `split_text` has it: as written, or with the counting callout (see counted_repeat_end).
  bool split = false;
  Text split_text;
  size_t run = kFirstRun;
  bool timing = true;  // the last split call ended a run without a match

  // The pattern as a search calls it for texts of one kind: as written, with the offset limit
  // of a split call, or with the counting callout.
  struct Form {
    uint32_t options = 0;
    uint32_t call_flags = 0;  // PCRE2_NO_UTF_CHECK for the form of [2]
    Code matcher;             // null for literal text, matched by `code`
    // `matcher` lacks the capturing group around its leading repeat: with the group, the
    // compiled matcher runs the repeat again at each start position inside what it read, and
    // `(\w+)\s*=` took 3.6 times the pattern's own time over a model instead of 1.1. A match's
    // groups are then those of the pattern as written from the match's start alone
    // (`regroup`), or, where that gives another match, of `with_groups` from the call's start.
    bool lacks_group = false;
    Code with_groups;
    Code regroup;
  };
  // [0]: on a text of valid UTF-16, `.*` anchored as the engine does; [1]: otherwise, with
  // PCRE2_NO_DOTSTAR_ANCHOR (where that changes nothing, [1] for every text). [2]: as [0],
  // without PCRE2_MATCH_INVALID_UTF and with the engine's check of the text left out, for the
  // interpreter (see check_text_once).
  std::optional<Form> forms[3];
  TextView checked_text;  // the text whose kind was last worked out, and its form
  const Form* checked_form = nullptr;
  size_t calls_on_text = 0;         // engine calls on `checked_text`
  const Form* unchecked = nullptr;  // the form of [2] where it serves `checked_text`

  pcre2_match_data* match_data = nullptr;
  pcre2_match_data* group_data = nullptr;  // a match's groups where its form lacks one
  pcre2_match_context* context = nullptr;
  pcre2_match_context* regroup_context = nullptr;  // with an offset limit

  // The current call and its match.
  const Form* form = nullptr;
  TextView text;
  size_t call_from = 0;
  uint32_t call_options = 0;
  bool regrouped = false;

  // The budget: the thread's CPU time since `started`, at most `budget`.
  int64_t started = 0;
  int64_t budget = 0;
  int64_t countdown = 1;  // calls until the wall clock is read
  int64_t stride = 1;
  int64_t last_wall = 0;      // when the wall clock was last read,
  int64_t last_cpu_wall = 0;  // and when the CPU time was
  bool over = false;

  ~Engine() {
    if (regroup_context) pcre2_match_context_free(regroup_context);
    if (context) pcre2_match_context_free(context);
    if (group_data) pcre2_match_data_free(group_data);
    if (match_data) pcre2_match_data_free(match_data);
  }

  // A look at the CPU time where a call did much work without the callout.
  void check_budget(int64_t wall) {
    if (!over && wall - last_cpu_wall < kCpuInterval) return;
    last_cpu_wall = wall;
    over = over || clock_ns(CLOCK_THREAD_CPUTIME_ID) - started >= budget;
    if (over) {
      countdown = 1;
      throw SearchBudgetError("the search ran past its budget of CPU time");
    }
  }

  // One more step of the search: false once it is past its budget.
  bool tick() {
    if (--countdown > 0) return true;
    if (over) return false;
    const int64_t wall = clock_ns(CLOCK_MONOTONIC);
    // The next read about kWallInterval on, at the rate the calls came since the last one.
    const int64_t since = std::max<int64_t>(wall - last_wall, 1);
    last_wall = wall;
    stride = std::clamp<int64_t>(stride * kWallInterval / since, 1, kMaxStride);
    countdown = stride;
    if (wall - last_cpu_wall < kCpuInterval) return true;
    last_cpu_wall = wall;
    over = clock_ns(CLOCK_THREAD_CPUTIME_ID) - started >= budget;
    if (over) countdown = 1;  // and every step after it
    return !over;
  }

  static int on_callout(pcre2_callout_block*, void* data) {
    return static_cast<Engine*>(data)->tick() ? 0 : PCRE2_ERROR_CALLOUT;
  }

  void tick_or_throw() {
    if (!tick()) throw SearchBudgetError("the search ran past its budget of CPU time");
  }

  // Whether a call that returned `rc` into `data` found a match; throws for what is not "no
  // match".
  bool matched(int rc, pcre2_match_data* data) const {
    if (rc >= 0) {
      const size_t* ov = pcre2_get_ovector_pointer(data);
      if (ov[0] > ov[1]) throw PatternError("match ends before it starts");
      return true;
    }
    switch (rc) {
      case PCRE2_ERROR_NOMATCH:
        return false;
      case PCRE2_ERROR_CALLOUT:
        throw SearchBudgetError("the search ran past its budget of CPU time");
      case PCRE2_ERROR_MATCHLIMIT:
      case PCRE2_ERROR_DEPTHLIMIT:
      case PCRE2_ERROR_HEAPLIMIT:
      case PCRE2_ERROR_JIT_STACKLIMIT:
        throw SearchBudgetError("match failed: " + error_text(rc));
      default:
        throw PatternError("match failed: " + error_text(rc));
    }
  }

  Code compiled(TextView text, uint32_t with_options) const {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return compile(text, with_options, error, offset);
  }

  // The pattern with the counting callout for texts of one kind (see forms).
  Form build_form(size_t kind) const {
    Form form;
    if (!regex) {
      form.options = options;
      return form;
    }
    form.options = kind == 1   ? options | PCRE2_NO_DOTSTAR_ANCHOR
                   : kind == 2 ? options & ~PCRE2_MATCH_INVALID_UTF
                               : options;
    form.call_flags = kind == 2 ? PCRE2_NO_UTF_CHECK : 0;
    if (kind == 2) kind = 0;  // where the engine tries the pattern
    if (split && form.options == (options | PCRE2_NO_DOTSTAR_ANCHOR)) {
      pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);  // `split_text` compiled serves
      return form;
    }
    if (split) {
      form.matcher = compiled(split_text, form.options | PCRE2_USE_OFFSET_LIMIT);
      if (!form.matcher) throw PatternError("the pattern cannot be split into runs");
      pcre2_jit_compile(form.matcher.get(), PCRE2_JIT_COMPLETE);
      return form;
    }
    const size_t lead = leading_options_length(pattern);
    const TextView rest = TextView(pattern).substr(lead);
    const bool every_position = confined[kind] == 0;
    const size_t fixed = every_position ? leading_fixed_length(rest) : 0;
    const LeadingRepeat repeat =
        every_position && fixed == 0 ? leading_repeat(rest) : LeadingRepeat{};
    if (fixed > 0) {
      Text text = pattern.substr(0, lead + fixed);
      text.append(kCallout).append(rest.substr(fixed));
      form.matcher = compile_with_groups(text, form.options, groups);
    } else if (repeat.length > 0) {
      const TextView after = rest.substr(repeat.length);
      if (repeat.captured && !refers_to_groups(after) && pattern.find(u"\\G") == Text::npos) {
        Text text = pattern.substr(0, lead);
        text.append(rest.substr(repeat.opening, repeat.length - 1 - repeat.opening));
        text.append(kCallout).append(after);
        form.matcher = compile_with_groups(text, form.options, groups - 1);
        form.lacks_group = form.matcher != nullptr;
      } else {
        const size_t at = lead + (repeat.opening > 0 ? repeat.length - 1 : repeat.length);
        Text text = pattern.substr(0, at);
        text.append(kCallout).append(pattern.substr(at));
        form.matcher = compile_with_groups(text, form.options, groups);
      }
    }
    if (!form.matcher) form.matcher = at_start(form.options);
    pcre2_jit_compile(form.matcher.get(), PCRE2_JIT_COMPLETE);
    return form;
  }

  // The pattern with the counting callout at its start, behind its leading option items.
  Code at_start(uint32_t form_options) const {
    Code code =
        compile_wrapped(pattern, leading_options_length(pattern), kCallout, form_options, groups);
    if (!code) throw PatternError("the pattern cannot be counted");
    return code;
  }

  // The form for `text`: anchored to line starts where that finds the same.
  const Form& form_for(TextView text) {
    if (checked_form && text.data() == checked_text.data() && text.size() == checked_text.size())
      return *checked_form;
    const size_t kind = anchoring_matters && valid_utf16(text) ? 0 : 1;
    if (!forms[kind]) forms[kind] = build_form(kind);
    checked_text = text;
    checked_form = &*forms[kind];
    calls_on_text = 0;
    unchecked = nullptr;
    return *checked_form;
  }

  // Under PCRE2_MATCH_INVALID_UTF the compiled matcher needs no check of the text, but the
  // interpreter checks it from each call's start to its end: from a text's second call on, a
  // pattern the interpreter runs takes the form for valid UTF-16 where the text is so, so a
  // scan reads the text once, not once a match.
  void check_text_once(TextView subject) {
    if (++calls_on_text != 2 || !regex) return;
    size_t compiled_size = 0;
    const pcre2_code* matcher = checked_form->matcher ? checked_form->matcher.get() : code.get();
    pcre2_pattern_info(matcher, PCRE2_INFO_JITSIZE, &compiled_size);
    if (compiled_size > 0 || !valid_utf16(subject)) return;
    if (!forms[2]) forms[2] = build_form(2);
    unchecked = &*forms[2];
  }

  // A call of the engine from `from` with `call_opts`: true with the match in match_data,
  // false for none. An answer that starts before `from`, or an empty one at `from` where the
  // call asked for none, is not the call's (PCRE2 10.42 has returned such answers beside a
  // unit that is not valid UTF-16): the call goes on from the next character.
  bool match(TextView subject, size_t from, uint32_t call_opts) {
    for (;;) {
      if (!call(subject, from, call_opts)) return false;
      const size_t* ov = pcre2_get_ovector_pointer(match_data);
      const bool refused = ov[0] == from && ov[1] == from && (call_opts & PCRE2_NOTEMPTY_ATSTART);
      if (ov[0] >= from && !refused) return true;
      if (from >= subject.size()) return false;
      from = step(subject, from);
      call_opts = 0;
    }
  }

  // One call of the engine (a split call: one per run), as `match` describes.
  bool call(TextView subject, size_t from, uint32_t call_opts) {
    tick_or_throw();
    form = &form_for(subject);
    check_text_once(subject);
    // The unchecked form takes calls at a character's start only.
    if (unchecked && !(from > 0 && from < subject.size() && low_surrogate(subject[from]) &&
                       high_surrogate(subject[from - 1])))
      form = unchecked;
    text = subject;
    call_from = from;
    call_options = call_opts;
    regrouped = false;
    const pcre2_code* matcher = form->matcher ? form->matcher.get() : code.get();
    return matched(split ? split_call(matcher, from, call_opts)
                         : pcre2_match(matcher, units(text), text.size(), from,
                                       call_opts | form->call_flags, match_data, context),
                   match_data);
  }

  // An unanchored call from `from` as calls over runs of start positions: the first run's
  // call with `call_opts`, each later one from the end of the run before, where no match
  // started in it. Returns the engine's code of the last call. The clock is read only where a
  // run ends without a match: a run that has its match costs no more than the call.
  int split_call(const pcre2_code* matcher, size_t from, uint32_t call_opts) {
    // When the run began; 0 where not known: the clock is read before a call only where the
    // call before ended a run without a match.
    int64_t run_began = timing ? clock_ns(CLOCK_MONOTONIC) : 0;
    for (;;) {
      size_t stop = from + std::min(run, text.size());  // the next run's start
      if (stop < text.size() && low_surrogate(text[stop]) && high_surrogate(text[stop - 1])) ++stop;
      const bool last = stop >= text.size();
      pcre2_set_offset_limit(context, last ? PCRE2_UNSET : stop - 1);
      call_from = from;
      call_options = call_opts;
      const int rc = pcre2_match(matcher, units(text), text.size(), from,
                                 call_opts | form->call_flags, match_data, context);
      if (rc != PCRE2_ERROR_NOMATCH || last) {
        timing = false;
        return rc;
      }
      timing = true;
      const int64_t now = clock_ns(CLOCK_MONOTONIC);
      if (run_began != 0) {
        const int64_t took = std::max<int64_t>(now - run_began, 1);
        if (took < kQuickRun)
          run = std::min(run * static_cast<size_t>(std::clamp<int64_t>(kQuickRun / took, 2, 64)),
                         kLongestRun);
        else if (took > kSlowRun)
          run = std::max<size_t>(run / 2, 1);
      }
      run_began = now;
      check_budget(now);
      from = stop;
      call_opts = 0;
    }
  }

  // The current match's groups, in match_data or, where its form lacks one, in group_data.
  const pcre2_match_data* with_groups() {
    if (!form->lacks_group) return match_data;
    if (!regrouped) regroup();
    regrouped = true;
    return group_data;
  }

  void regroup() {
    const size_t* ov = pcre2_get_ovector_pointer(match_data);
    const Span found{ov[0], ov[1]};
    const size_t at = pcre2_get_startchar(match_data);
    const size_t* groups_ov = pcre2_get_ovector_pointer(group_data);
    Form& current = const_cast<Form&>(*form);
    if (!current.regroup) {
      current.regroup = compiled(pattern, current.options | PCRE2_USE_OFFSET_LIMIT);
      if (!current.regroup) throw PatternError("the pattern cannot be matched for its groups");
      pcre2_jit_compile(current.regroup.get(), PCRE2_JIT_COMPLETE);
    }
    // From the match's start alone: the offset limit, not anchoring, which the engine takes to
    // the next valid unit where that position is not valid UTF-16.
    tick_or_throw();
    pcre2_set_offset_limit(regroup_context, at);
    int rc = pcre2_match(current.regroup.get(), units(text), text.size(), at,
                         (at == call_from ? call_options : 0) | current.call_flags, group_data,
                         regroup_context);
    if (matched(rc, group_data) && Span{groups_ov[0], groups_ov[1]} == found) return;
    // Another match there (a verb or \K that behaves otherwise from a later start offset):
    // the call again, with the group.
    tick_or_throw();
    if (!current.with_groups) {
      current.with_groups = at_start(current.options);
      pcre2_jit_compile(current.with_groups.get(), PCRE2_JIT_COMPLETE);
    }
    rc = pcre2_match(current.with_groups.get(), units(text), text.size(), call_from,
                     call_options | current.call_flags, group_data, context);
    if (matched(rc, group_data) && Span{groups_ov[0], groups_ov[1]} == found) return;
    throw PatternError("the match lost its groups");
  }

  // The match of the scan that follows `after`, one of its matches (the first match when
  // none): a call from its end, which after an empty match asks for no empty one at its start.
  // True with the match in match_data.
  bool step_scan(TextView subject, std::optional<Span> after) {
    const size_t from = after ? after->end : 0;
    uint32_t call_opts = 0;
    if (after && after->start == after->end) {
      if (from >= subject.size()) return false;
      call_opts = PCRE2_NOTEMPTY_ATSTART;
    }
    return from <= subject.size() && match(subject, from, call_opts);
  }

  // Where the scan goes on after an empty match at `at` that no non-empty one could follow:
  // the next character, a CRLF taken whole where it is a newline.
  size_t step(TextView subject, size_t at) const {
    if (crlf && at + 1 < subject.size() && subject[at] == u'\r' && subject[at + 1] == u'\n')
      return at + 2;
    return step_character(subject, at);
  }
};

Span Match::span() const {
  const size_t* ov = pcre2_get_ovector_pointer(pattern_.engine_->match_data);
  return {ov[0], ov[1]};
}

std::optional<Span> Match::group(size_t n) const {
  if (n == 0) return span();
  const pcre2_match_data* data = pattern_.engine_->with_groups();
  const size_t* ov = pcre2_get_ovector_pointer(const_cast<pcre2_match_data*>(data));
  if (n >= pcre2_get_ovector_count(const_cast<pcre2_match_data*>(data)) || ov[2 * n] == PCRE2_UNSET)
    return std::nullopt;
  return Span{ov[2 * n], ov[2 * n + 1]};
}

Pattern::Pattern(TextView pattern, SearchMode mode, std::chrono::nanoseconds budget)
    : engine_(std::make_unique<Engine>()) {
  Engine& e = *engine_;
  e.started = clock_ns(CLOCK_THREAD_CPUTIME_ID);
  e.last_wall = e.last_cpu_wall = clock_ns(CLOCK_MONOTONIC);
  e.budget = budget.count();
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  // A literal pattern goes to the engine as it is, so no character of it has a meaning.
  options |= mode.regex ? PCRE2_UCP | PCRE2_ALT_BSUX : PCRE2_LITERAL;
  if (!mode.case_sensitive) options |= PCRE2_CASELESS;
  e.pattern = Text(pattern);
  e.options = options;
  e.regex = mode.regex;

  int error = 0;
  PCRE2_SIZE offset = 0;
  e.split = mode.regex && splits(pattern);
  e.code = compile(
      pattern,
      options | (mode.regex ? PCRE2_NO_DOTSTAR_ANCHOR : 0) | (e.split ? PCRE2_USE_OFFSET_LIMIT : 0),
      error, offset);
  if (!e.code) throw PatternError(error_text(error) + " at position " + std::to_string(offset));
  e.groups = capture_count(e.code.get());
  if (e.split) e.split_text = e.pattern;
  if (const size_t at = e.split ? counted_repeat_end(pattern) : 0; at > 0) {
    Text counted = e.pattern.substr(0, at);
    counted.append(kCallout).append(pattern.substr(at));
    if (Code code = compile_with_groups(
            counted, options | PCRE2_NO_DOTSTAR_ANCHOR | PCRE2_USE_OFFSET_LIMIT, e.groups)) {
      e.code = std::move(code);
      e.split_text = std::move(counted);
    }
  }
  if (mode.regex) {
    e.confined[0] = e.confined[1] = confinement(e.code.get());
    // Only `.*` (or \N*) is anchored so.
    if (pattern.find(u'.') != TextView::npos || pattern.find(u"\\N") != TextView::npos) {
      if (const Code anchored = e.compiled(pattern, options))
        e.confined[0] = confinement(anchored.get());
      e.anchoring_matters = e.confined[0] != e.confined[1];
    }
  } else {
    pcre2_jit_compile(e.code.get(), PCRE2_JIT_COMPLETE);
  }
  uint32_t newline = 0;
  pcre2_pattern_info(e.code.get(), PCRE2_INFO_NEWLINE, &newline);
  e.crlf = newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY ||
           newline == PCRE2_NEWLINE_ANYCRLF;

  e.match_data = pcre2_match_data_create(e.groups + 1, nullptr);
  e.group_data = pcre2_match_data_create(e.groups + 1, nullptr);
  e.context = pcre2_match_context_create(nullptr);
  if (!e.match_data || !e.group_data || !e.context)
    throw PatternError("out of memory for the pattern");
  pcre2_set_match_limit(e.context, kMatchLimit);
  pcre2_set_depth_limit(e.context, kDepthLimit);
  pcre2_set_heap_limit(e.context, kHeapLimitKiB);
  pcre2_set_callout(e.context, &Engine::on_callout, &e);
  if (pcre2_jit_stack* stack = thread_jit_stack())
    pcre2_jit_stack_assign(e.context, nullptr, stack);
  e.regroup_context = pcre2_match_context_copy(e.context);
  if (!e.regroup_context) throw PatternError("out of memory for the pattern");
}

Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

size_t Pattern::group_count() const {
  return engine_->groups;
}

std::optional<size_t> Pattern::group_number(TextView name) const {
  Text terminated(name);
  int number = pcre2_substring_number_from_name(engine_->code.get(), units(terminated));
  if (number < 0) return std::nullopt;
  return static_cast<size_t>(number);
}

std::optional<Span> Pattern::search(TextView text, size_t from) const {
  if (from > text.size() || !engine_->match(text, from, 0)) return std::nullopt;
  const size_t* ov = pcre2_get_ovector_pointer(engine_->match_data);
  return Span{ov[0], ov[1]};
}

std::optional<Span> Pattern::following(TextView text, std::optional<Span> after) const {
  if (!engine_->step_scan(text, after)) return std::nullopt;
  const size_t* ov = pcre2_get_ovector_pointer(engine_->match_data);
  return Span{ov[0], ov[1]};
}

void Pattern::scan(TextView text, const std::function<bool(const Match&)>& visit) const {
  Engine& e = *engine_;
  const Match match(*this);
  std::optional<Span> last;
  while (e.step_scan(text, last) && visit(match)) last = match.span();
}

void Pattern::restart_budget() {
  Engine& e = *engine_;
  e.started = clock_ns(CLOCK_THREAD_CPUTIME_ID);
  e.last_wall = e.last_cpu_wall = clock_ns(CLOCK_MONOTONIC);
  e.over = false;
  e.countdown = 1;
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
