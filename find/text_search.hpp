#pragma once
// The searches and replacements of the Find and Replace dialog as functions of a text: the
// dialog reads the editor, calls these, and marks or writes back what they return. An empty
// pattern finds nothing; the replacements take it as the engine does (it matches the empty
// text everywhere). Every function throws PatternError for an invalid pattern or template,
// and SearchBudgetError (a PatternError) for a search that spent more than `budget` of its
// thread's CPU time, which is what this search spent whatever else the machine runs.
#include <optional>

#include "find/text_pattern.hpp"

namespace find {

// Next from `start`: the first hit that starts there or later, as one call of the engine from
// `start` finds it (literal text: the first occurrence, overlapping the hit before it or not),
// else, wrapping, the first hit of the text.
std::optional<Span> find_next(TextView text, size_t start, TextView pattern, SearchMode mode,
                              std::chrono::nanoseconds budget = kSearchBudget);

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
