#pragma once
// The options a regular expression may set by items at its very start, such as "(*UCP)" or
// "(*CRLF)", which PCRE2 reads only there, upper case and one after another. Anything put in
// front of the rest of a pattern goes behind them.
#include <cstddef>

#include "find/text_pattern.hpp"

namespace find {

// The length of the leading option items of `pattern`, in code units; 0 when it starts with
// anything else.
size_t leading_options_length(TextView pattern);

}  // namespace find
