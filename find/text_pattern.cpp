// PCRE2's 16-bit library behind Pattern: compile options for Python's dialect, the two forms
// a search runs (the pattern as written, and the same with a callout before each item) that
// hold it to its budget, and the scan.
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

namespace find {

namespace {

// One rule holds every search of a regular expression to its budget, whatever the pattern's
// shape. A search runs the pattern as written, compiled as it is (the engine's start-up
// optimisations all kept), in calls over runs of start positions (an offset limit): where no
// match starts in a run, the next call goes on from the run's end, after a look at the clock.
// Inside one start position the engine counts its own steps, and each call may take only a
// few (kFirstSteps) at each position. A call that runs out of them is made again with eight
// times as many while that is cheap (see kRetryParts), and past that once more on the counted
// form: the same pattern compiled with a callout before each of its items (PCRE2's automatic
// callouts, placed by the engine's own reading of the pattern), which counts its calls and
// reads the clock. Between two callouts the engine matches one item, so one start position can
// take seconds only while the callout keeps looking at the budget. The runs grow while their
// calls are quick and shrink when one takes long, so a pattern that does much work at every
// position of a long line meets the clock every few milliseconds.
//
// The steps a call runs out of are no measure of time (one step of `\w+[^\n]++;` can reread a
// line of 100,000 letters), but a start position that needs few of them costs little, and one
// that needs many is the only kind that can run away inside a call. Where the plain form takes
// 0.1 s, its retries take at most a few times that before a call either ends or is counted.
//
// A pattern whose matches a split call would change goes in one call over the whole text: a
// (*COMMIT) or (*SKIP) acts across start positions, \G and (*NOTEMPTY_ATSTART) look at the
// call's start. Its plain form has a callout at the pattern's start instead (behind the leading
// option items), which the engine reaches at each start position it tries, so the clock is
// read between start positions as between runs; its steps are limited the same way.
//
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
// end of a line of 100,000 letters (some 50 us a position) after the lines of a model. The
// first run is short because a position within its steps may still cost milliseconds
// (`[a-z]{0,15}?(?=[a-z]*[01])` over a line of 160,000 letters: some 2.5 ms, so 1,024 of them
// took longer than the budget). A run one of whose positions needs more steps than it has is
// cut to a half for each retry, which covers the whole run (`(*NO_START_OPT)[a-z]*x` over
// 1,000,000 letters: some 3 ms a position); the run after it is as long again.
constexpr size_t kFirstRun = 256;
constexpr size_t kLongestRun = size_t{1} << 16;
constexpr int64_t kQuickRun = 1'000'000;  // ns
constexpr int64_t kSlowRun = 5'000'000;   // ns
// The engine's steps at one start position of the plain form: those of a call's first try,
// and how many times more each retry of the call may take. A retry is made only where it is
// expected (the last try's time, times kStepGrowth) to take at most a kRetryParts-th of the
// budget and to end within it, and never past kMatchLimit. Ordinary patterns take tens of steps
// a position; the runaway shapes (`\w+[^\n]++;` over a long line ending in ";") run out of a
// few thousand within a few milliseconds (but a position of `\w*?(?=[a-z]*[01])` over a line
// of 160,000 letters reads the line at each step: 4,000 steps take some 0.3 s). The steps a run
// needed are those of the next run, unless it was slow, so a repeat whose first position needs many
// (`.*[01]` over a long line) is not tried again for each run.
constexpr uint32_t kFirstSteps = 4000;
constexpr uint32_t kStepGrowth = 8;
constexpr int64_t kRetryParts = 4;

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

// The valid pattern `pattern` with the counting callout put between its leading option items
// and the rest, which is closed in a group: lead + callout + "(?:" + rest + ")". The rest is
// closed by ")", or, when it ends inside \Q quoting or an extended-mode comment that would take
// the ")" in, by "\E" or a line break before it. Null when no closing gives the pattern's own
// groups.
Code counted_at_start(TextView pattern, uint32_t options, uint32_t groups) {
  const size_t lead = leading_options_length(pattern);
  for (TextView closing : {u")", u"\\E)", u"\n)", u"\\E\n)"}) {
    Text wrapped(pattern.substr(0, lead));
    wrapped.append(u"(?C255)(?:").append(pattern.substr(lead)).append(closing);
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code code = compile(wrapped, options, error, offset);
    if (code && capture_count(code.get()) == groups) return code;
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

// Whether the search of `pattern` may go in calls over runs of start positions, read from the
// pattern's text (a look-alike inside a class or quoting counts too). Not where a split call
// would change the matches: a (*COMMIT) or (*SKIP) acts past the start position it is met at,
// \G and (*NOTEMPTY_ATSTART) see the call's start.
bool splits(TextView pattern) {
  for (TextView item : {u"(*COMMIT", u"(*SKIP", u"\\G", u"(*NOTEMPTY_ATSTART"})
    if (pattern.find(item) != TextView::npos) return false;
  return true;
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
  // The pattern as written: group names and numbers, and literal text's matcher. A regular
  // expression is compiled with PCRE2_NO_DOTSTAR_ANCHOR: a unit that is not valid UTF-16 stops a
  // dot, so a match of `.*x` may start right behind one, mid-line, where the engine anchoring
  // `.*` to line starts would not look. Where calls are split into runs it is compiled for
  // them (PCRE2_USE_OFFSET_LIMIT), and it is the plain form for texts of the kind of forms[1].
  Code code;
  uint32_t groups = 0;
  // The engine anchors the pattern without that option (it starts with `.*`): on a text of
  // valid UTF-16 it is matched so, which finds the same and tries each line once.
  bool anchoring_matters = false;
  // The newline is CRLF, ANY or ANYCRLF: a step over a character goes over a CRLF whole.
  bool crlf = false;
  // Calls go over runs of start positions (see splits), in runs of `run` units.
  bool split = false;
  size_t run = kFirstRun;
  bool timing = true;  // the last split call ended a run without a match

  // The pattern as a search calls it for texts of one kind.
  struct Form {
    uint32_t options = 0;
    uint32_t call_flags = 0;  // PCRE2_NO_UTF_CHECK for the form of [2]
    Code plain;    // as written (with a callout at its start where not split); null: `code` serves
    Code counted;  // with the counting callout before each item; made when needed
  };
  // [0]: on a text of valid UTF-16, `.*` anchored as the engine does; [1]: otherwise, with
  // PCRE2_NO_DOTSTAR_ANCHOR (where that changes nothing, [1] for every text). [2]: as [0],
  // without PCRE2_MATCH_INVALID_UTF and with the engine's check of the text left out, for the
  // interpreter (see check_text_once).
  std::optional<Form> forms[3];
  TextView checked_text;  // the text whose kind was last worked out, and its form
  Form* checked_form = nullptr;
  size_t calls_on_text = 0;   // engine calls on `checked_text`
  Form* unchecked = nullptr;  // the form of [2] where it serves `checked_text`

  pcre2_match_data* match_data = nullptr;
  pcre2_match_context* context = nullptr;          // the plain form's, its steps set per call
  pcre2_match_context* counted_context = nullptr;  // the counted form's

  // The budget: the thread's CPU time since `started`, at most `budget`.
  int64_t started = 0;
  int64_t budget = 0;
  int64_t countdown = 1;  // calls until the wall clock is read
  int64_t stride = 1;
  int64_t last_wall = 0;      // when the wall clock was last read,
  int64_t last_cpu_wall = 0;  // and when the CPU time was
  bool over = false;

  ~Engine() {
    if (counted_context) pcre2_match_context_free(counted_context);
    if (context) pcre2_match_context_free(context);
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

  // Whether a call that returned `rc` found a match; throws for what is not "no match".
  bool matched(int rc) const {
    if (rc >= 0) {
      const size_t* ov = pcre2_get_ovector_pointer(match_data);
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

  // The pattern's forms for texts of one kind (see forms).
  Form build_form(size_t kind) const {
    Form form;
    if (!regex) {
      form.options = options;
      return form;
    }
    form.options = (kind == 1   ? options | PCRE2_NO_DOTSTAR_ANCHOR
                    : kind == 2 ? options & ~PCRE2_MATCH_INVALID_UTF
                                : options) |
                   (split ? PCRE2_USE_OFFSET_LIMIT : 0);
    form.call_flags = kind == 2 ? PCRE2_NO_UTF_CHECK : 0;
    if (!split) {
      form.plain = counted_at_start(pattern, form.options, groups);
      if (!form.plain) throw PatternError("the pattern cannot be counted");
    } else if (form.options != (options | PCRE2_NO_DOTSTAR_ANCHOR | PCRE2_USE_OFFSET_LIMIT)) {
      form.plain = compiled(pattern, form.options);
      if (!form.plain) throw PatternError("the pattern cannot be split into runs");
    }
    pcre2_jit_compile(plain(form), PCRE2_JIT_COMPLETE);
    return form;
  }

  // The counted form of `form`: the pattern with PCRE2's callout before each item.
  const pcre2_code* counted(Form& form) const {
    if (!form.counted) {
      form.counted = compiled(pattern, form.options | PCRE2_AUTO_CALLOUT);
      if (!form.counted) throw PatternError("the pattern cannot be counted");
      // The compiled matcher takes no callout in front of a condition's assertion: such a
      // pattern is counted by the interpreter.
      pcre2_jit_compile(form.counted.get(), PCRE2_JIT_COMPLETE);
    }
    return form.counted.get();
  }

  // The form for `text`: anchored to line starts where that finds the same.
  Form& form_for(TextView text) {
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

  pcre2_code* plain(const Form& form) const { return form.plain ? form.plain.get() : code.get(); }

  // Under PCRE2_MATCH_INVALID_UTF the compiled matcher needs no check of the text, but the
  // interpreter checks it from each call's start to its end: from a text's second call on, a
  // pattern the interpreter runs takes the form for valid UTF-16 where the text is so, so a
  // scan reads the text once, not once a match.
  void check_text_once(TextView subject) {
    if (++calls_on_text != 2 || !regex) return;
    size_t compiled_size = 0;
    pcre2_pattern_info(split ? plain(*checked_form) : counted(*checked_form), PCRE2_INFO_JITSIZE,
                       &compiled_size);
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
    Form* form = &form_for(subject);
    check_text_once(subject);
    // The unchecked form takes calls at a character's start only.
    if (unchecked && !(from > 0 && from < subject.size() && low_surrogate(subject[from]) &&
                       high_surrogate(subject[from - 1])))
      form = unchecked;
    if (!regex)
      return matched(pcre2_match(code.get(), units(subject), subject.size(), from, call_opts,
                                 match_data, context));
    if (!split) {
      int64_t steps = kFirstSteps;
      size_t stop = subject.size();
      return matched(
          run_call(*form, subject, from, stop, call_opts, steps, clock_ns(CLOCK_MONOTONIC)));
    }
    return matched(split_call(*form, subject, from, call_opts));
  }

  // An unanchored call from `from` as calls over runs of start positions: the first run's
  // call with `call_opts`, each later one from the end of the run before, where no match
  // started in it. Returns the engine's code of the last call. The clock is read only where a
  // run ends without a match: a run that has its match costs no more than the call.
  int split_call(Form& form, TextView text, size_t from, uint32_t call_opts) {
    // When the run began; 0 where not known: the clock is read before a call only where the
    // call before ended a run without a match.
    int64_t run_began = timing ? clock_ns(CLOCK_MONOTONIC) : 0;
    // The steps a run's positions may take: those the run before needed, unless it was slow.
    int64_t steps = kFirstSteps;
    for (;;) {
      size_t stop = run_end(text, from, run);  // the next run's start
      const int rc = run_call(form, text, from, stop, call_opts, steps, run_began);
      if (rc != PCRE2_ERROR_NOMATCH || stop >= text.size()) {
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
        if (took > kSlowRun) steps = kFirstSteps;
      }
      run_began = now;
      check_budget(now);
      from = stop;
      call_opts = 0;
    }
  }

  // The end of a run of `length` units from `from`, not inside a surrogate pair.
  static size_t run_end(TextView text, size_t from, size_t length) {
    size_t stop = from + std::min(length, text.size());
    if (stop < text.size() && low_surrogate(text[stop]) && high_surrogate(text[stop - 1])) ++stop;
    return std::min(stop, text.size());
  }

  // One call over the start positions from `from` to before `stop` (to the text's end where
  // `stop` is there): on the plain form with `steps` at each position. Where one runs out of
  // them, a split call's run is cut to a half (a retry covers its whole run, and the steps it
  // allows may be many), and the call is made again with kStepGrowth times as many steps while
  // that is cheap, else on the counted form. A try's time is what a retry is judged by: where
  // the first one's start (`began`, 0 where not known) was not read, it is made again as it
  // was, timed. `stop` is left where the call's run ended, `steps` at what the call took
  // (kFirstSteps after the counted form).
  int run_call(Form& form, TextView text, size_t from, size_t& stop, uint32_t call_opts,
               int64_t& steps, int64_t began) {
    const uint32_t flags = call_opts | form.call_flags;
    if (began == 0 && steps > kFirstSteps) began = clock_ns(CLOCK_MONOTONIC);
    const size_t whole_run = run;
    for (;;) {
      const size_t limit = stop >= text.size() ? PCRE2_UNSET : stop - 1;
      pcre2_set_offset_limit(context, limit);
      pcre2_set_match_limit(context, static_cast<uint32_t>(steps));
      const int rc =
          pcre2_match(plain(form), units(text), text.size(), from, flags, match_data, context);
      if (rc != PCRE2_ERROR_MATCHLIMIT && run != whole_run)
        run = whole_run;  // the next run has the steps this one needed
      if (rc != PCRE2_ERROR_MATCHLIMIT) return rc;
      const int64_t now = clock_ns(CLOCK_MONOTONIC);
      check_budget(now + kCpuInterval);  // reads the CPU time
      if (split) {
        stop = run_end(text, from, std::max<size_t>((stop - from) / 2, 1));
        run = stop - from;
      }
      if (began == 0) {
        began = clock_ns(CLOCK_MONOTONIC);
        continue;
      }
      const int64_t spent = clock_ns(CLOCK_THREAD_CPUTIME_ID) - started;
      const int64_t expected = (now - began) * kStepGrowth;
      if (steps >= kMatchLimit || expected > budget / kRetryParts || spent + expected > budget)
        break;
      steps = std::min<int64_t>(steps * kStepGrowth, kMatchLimit);
      began = clock_ns(CLOCK_MONOTONIC);
    }
    steps = kFirstSteps;
    pcre2_set_offset_limit(counted_context, stop >= text.size() ? PCRE2_UNSET : stop - 1);
    return pcre2_match(counted(form), units(text), text.size(), from, flags, match_data,
                       counted_context);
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
  pcre2_match_data* data = pattern_.engine_->match_data;
  const size_t* ov = pcre2_get_ovector_pointer(data);
  if (n >= pcre2_get_ovector_count(data) || ov[2 * n] == PCRE2_UNSET) return std::nullopt;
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
  if (mode.regex) {
    // Only `.*` (or \N*) is anchored so.
    if (pattern.find(u'.') != TextView::npos || pattern.find(u"\\N") != TextView::npos) {
      if (const Code anchored = e.compiled(pattern, options))
        e.anchoring_matters = confinement(anchored.get()) != confinement(e.code.get());
    }
  } else {
    pcre2_jit_compile(e.code.get(), PCRE2_JIT_COMPLETE);
  }
  uint32_t newline = 0;
  pcre2_pattern_info(e.code.get(), PCRE2_INFO_NEWLINE, &newline);
  e.crlf = newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY ||
           newline == PCRE2_NEWLINE_ANYCRLF;

  e.match_data = pcre2_match_data_create(e.groups + 1, nullptr);
  e.context = pcre2_match_context_create(nullptr);
  if (!e.match_data || !e.context) throw PatternError("out of memory for the pattern");
  pcre2_set_match_limit(e.context, kMatchLimit);
  pcre2_set_depth_limit(e.context, kDepthLimit);
  pcre2_set_heap_limit(e.context, kHeapLimitKiB);
  pcre2_set_callout(e.context, &Engine::on_callout, &e);
  if (pcre2_jit_stack* stack = thread_jit_stack())
    pcre2_jit_stack_assign(e.context, nullptr, stack);
  e.counted_context = pcre2_match_context_copy(e.context);
  if (!e.counted_context) throw PatternError("out of memory for the pattern");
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
