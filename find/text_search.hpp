#pragma once
// The searches and replacements of the Find and Replace dialog as functions of a text: the
// dialog reads the editor, calls these, and marks or writes back what they return. An empty
// pattern finds nothing; the replacements take it as the engine does (it matches the empty
// text everywhere). Every function throws PatternError for an invalid pattern or template,
// and SearchBudgetError (a PatternError) for a search that spent more than `budget` of its
// thread's CPU time, which is what this search spent whatever else the machine runs.
#include <cstdint>
#include <memory>
#include <optional>

#include "find/text_pattern.hpp"

namespace find {

// Next from `start`. A regular expression: the first match of the scan of the whole text
// that starts there or later, else (wrapping) the scan's first match. Literal text: the first
// occurrence that starts there or later, overlapping the hit before it or not, else the
// first of the text.
std::optional<Span> find_next(TextView text, size_t start, TextView pattern, SearchMode mode,
                              std::chrono::nanoseconds budget = kSearchBudget);

// Next as find_next gives it, kept from one call to the next for the same pattern, mode and
// text: a Next from the end of the hit the last one gave goes on with the scan where it
// stood, one step, instead of scanning from the text's start again; from anywhere else it
// scans from the start at most once.
class NextSearch {
 public:
  NextSearch();
  ~NextSearch();
  NextSearch(NextSearch&&) noexcept;
  NextSearch& operator=(NextSearch&&) noexcept;

  // `version` names the text: the same version, the same text (TextMirror::version); 0 for
  // a text that is not kept.
  std::optional<Span> next(TextView text, uint64_t version, size_t start, TextView pattern,
                           SearchMode mode, std::chrono::nanoseconds budget = kSearchBudget);

 private:
  struct Walk;
  std::unique_ptr<Walk> walk_;
};

// Prev from `reference`: the last hit of the scan that starts before it, else (wrapping) the
// last hit of the text.
std::optional<Span> find_prev(TextView text, size_t reference, TextView pattern, SearchMode mode,
                              std::chrono::nanoseconds budget = kSearchBudget);

// Every hit of the scan replaced: in regular-expression mode by the expansion of the template
// `replacement`, in literal mode by `replacement` itself.
Text replace_all(TextView text, TextView pattern, TextView replacement, SearchMode mode,
                 std::chrono::nanoseconds budget = kSearchBudget);

// The first match of the regular expression in `segment` (seen as a text of its own)
// replaced by the expansion of the template; `segment` itself when nothing matches.
Text replace_first(TextView segment, TextView pattern, TextView replacement, SearchMode mode);

}  // namespace find
