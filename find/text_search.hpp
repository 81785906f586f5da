#pragma once
// The searches and replacements of the Find and Replace dialog as functions of a text: the
// dialog reads the editor, calls these, and marks or writes back what they return. An empty
// pattern finds nothing; the replacements take it as the engine does (it matches the empty
// text everywhere). Every function throws PatternError for an invalid pattern or
// template, and SearchBudgetError (a PatternError) for a search that needed more work than
// one search may take; the budget is the engine's own count of work, so the outcome does not
// depend on the machine's load.
#include <optional>

#include "find/text_pattern.hpp"

namespace find {

// Next from `start`. A regular expression: the first match of the scan that starts at or
// after `start`. Literal text: the first occurrence that starts there or later, overlapping
// the hit before it or not. Either wraps to the first hit of the text.
std::optional<Span> find_next(TextView text, size_t start, TextView pattern, SearchMode mode);

// Prev from `reference`: the last hit of the scan that starts before it, else (wrapping) the
// last hit of the text.
std::optional<Span> find_prev(TextView text, size_t reference, TextView pattern, SearchMode mode);

// Every hit of the scan replaced: in regular-expression mode by the expansion of the template
// `replacement`, in literal mode by `replacement` itself.
Text replace_all(TextView text, TextView pattern, TextView replacement, SearchMode mode);

// The first match of the regular expression in `segment` (seen as a text of its own)
// replaced by the expansion of the template; `segment` itself when nothing matches.
Text replace_first(TextView segment, TextView pattern, TextView replacement, SearchMode mode);

}  // namespace find
