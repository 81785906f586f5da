// PCRE2's 16-bit library behind Pattern: compile options for Python's dialect, the limits
// that bound one match, and the scan with Python's rule for empty matches.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "find/text_pattern.hpp"

#include <pcre2.h>

#include <algorithm>
#include <chrono>

namespace find {

namespace {

// Steps and heap one match may take: a runaway pattern fails within a fraction of a second,
// while an ordinary one over a long line stays far below both.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kJitStackMax = 8 * 1024 * 1024;
// The engine's limits hold for each start position, so a pattern that backtracks a little
// at every one of a long text's positions (`(\w+\s*)+;$` over 100,000 lines took 46 s) stays
// under them. All matching of one pattern together gets this much time; the engine is called
// over a window of start positions at a time, so the time is checked between calls.
constexpr auto kSearchBudget = std::chrono::milliseconds(800);
// Start positions per call: the window grows while calls are quick and shrinks when one is
// slow, so that one call never runs long past the budget.
constexpr size_t kFirstWindow = 4096;
constexpr size_t kMaxWindow = size_t{1} << 20;
constexpr auto kQuickCall = std::chrono::milliseconds(2);
constexpr auto kSlowCall = std::chrono::milliseconds(20);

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

}  // namespace

struct Pattern::Engine {
  pcre2_code* code = nullptr;
  pcre2_match_data* match_data = nullptr;
  pcre2_match_context* match_context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;

  ~Engine() {
    if (jit_stack) pcre2_jit_stack_free(jit_stack);
    if (match_context) pcre2_match_context_free(match_context);
    if (match_data) pcre2_match_data_free(match_data);
    if (code) pcre2_code_free(code);
  }

  using Clock = std::chrono::steady_clock;
  mutable std::optional<Clock::time_point> deadline;  // set by the first match
  mutable size_t window = kFirstWindow;
  bool anchored = false;  // may match only at the start offset (\G or ^ leads)

  // The first match that starts at or after `from`: true with it in match_data, false for no
  // match. `options` hold for the start at `from` only. Throws PatternError past the budget.
  bool match(TextView text, size_t from, uint32_t options) const {
    if (!deadline) deadline = Clock::now() + kSearchBudget;
    while (from <= text.size()) {
      if (Clock::now() > *deadline) throw PatternError("the search ran past its time budget");
      const size_t last_start = window >= text.size() - from ? text.size() : from + window;
      pcre2_set_offset_limit(match_context, last_start);
      const Clock::time_point started = Clock::now();
      int rc =
          pcre2_match(code, units(text), text.size(), from, options, match_data, match_context);
      const Clock::duration took = Clock::now() - started;
      if (took < kQuickCall)
        window = std::min(window * 2, kMaxWindow);
      else if (took > kSlowCall)
        window = std::max<size_t>(window / 8, 1);
      if (rc >= 0) {
        const size_t* ov = pcre2_get_ovector_pointer(match_data);
        if (ov[0] > ov[1]) throw PatternError("match ends before it starts");
        return true;
      }
      if (rc != PCRE2_ERROR_NOMATCH) throw PatternError("match failed: " + error_text(rc));
      if (last_start == text.size() || anchored) return false;
      from = last_start + 1;
      // Never start between the two halves of a surrogate pair.
      if (from < text.size() && (text[from] & 0xFC00) == 0xDC00 &&
          (text[from - 1] & 0xFC00) == 0xD800)
        ++from;
      options = 0;
    }
    return false;
  }
};

std::optional<Span> Match::group(size_t n) const {
  if (n >= set_pairs_ || ovector_[2 * n] == PCRE2_UNSET) return std::nullopt;
  return Span{ovector_[2 * n], ovector_[2 * n + 1]};
}

Pattern::Pattern(TextView pattern, SearchMode mode) : engine_(std::make_unique<Engine>()) {
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_USE_OFFSET_LIMIT;
  // A literal pattern goes to the engine as it is, so no character of it has a meaning.
  options |= mode.regex ? PCRE2_UCP | PCRE2_ALT_BSUX : PCRE2_LITERAL;
  if (!mode.case_sensitive) options |= PCRE2_CASELESS;

  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  engine_->code = pcre2_compile(units(pattern), pattern.size(), options, &error, &offset, context);
  pcre2_compile_context_free(context);
  if (!engine_->code)
    throw PatternError(error_text(error) + " at position " + std::to_string(offset));

  uint32_t all_options = 0;
  pcre2_pattern_info(engine_->code, PCRE2_INFO_ALLOPTIONS, &all_options);
  engine_->anchored = (all_options & PCRE2_ANCHORED) != 0;
  engine_->match_data = pcre2_match_data_create_from_pattern(engine_->code, nullptr);
  engine_->match_context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(engine_->match_context, kMatchLimit);
  pcre2_set_heap_limit(engine_->match_context, kHeapLimitKiB);
  if (pcre2_jit_compile(engine_->code, PCRE2_JIT_COMPLETE) == 0) {
    engine_->jit_stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
    if (engine_->jit_stack)
      pcre2_jit_stack_assign(engine_->match_context, nullptr, engine_->jit_stack);
  }
  if (!engine_->match_data || !engine_->match_context)
    throw PatternError("out of memory for the pattern");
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
