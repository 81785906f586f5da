#pragma once
// The options a regular expression may set by items at its very start, such as "(*UCP)" or
// "(*CRLF)", which PCRE2 reads only there, upper case and one after another: where they end,
// which of them to match with, and what each means for matching the rest behind a prefix or
// from a later start offset.
#include <cstddef>

#include "find/text_pattern.hpp"

namespace find {

struct LeadingOptions {
  size_t length = 0;  // code units of the items, from the pattern's start
  // The items to match with: all but (*NO_JIT). That one turns the engine's compiled matcher
  // off, which finds the same matches; its interpreter checks the subject's UTF-16 from the
  // start offset to the end at every call, work no match limit counts, so a search that calls
  // it at many positions grows with the square of the text.
  Text kept;
  // Those to match with where the rest holds no backtracking verb: also less (*NO_START_OPT),
  // whose start-up optimisations then skip only positions where nothing can match. Without
  // them the compiled matcher runs a repeat like `[a-z]*x` to its end and back at every start
  // position, work no match limit counts either.
  Text kept_without_verbs;
  // Every item means the same in front of "(?s:.*?)\K(?:rest)", anchored where a scan stands,
  // as in front of the rest alone at each start position. The items that do not: a newline
  // of two units, whose start positions between CR and LF the engine passes over and the
  // prefix does not; resource limits, which hold for each start position and would hold for
  // the whole scan; and (*NOTEMPTY_ATSTART), bound to the start offset.
  bool keep_matches_behind_prefix = true;
  // An item whose meaning depends on where a call starts: (*NOTEMPTY_ATSTART).
  bool bound_to_start_offset = false;
};

// The leading option items of `pattern`; none when it starts with anything else.
LeadingOptions leading_options(TextView pattern);

}  // namespace find
