#pragma once
// Where a regular expression's leading repeat ends: an item of one character (a class, a dot,
// a letter, an escape such as \w or \x{..}) with a quantifier, alone or in a non-capturing group, at
// the very start. The compiled matcher runs such a repeat to its end once and lets every start
// position inside what it read fail at once, so a search can follow what the repeat reads
// from behind it (see text_pattern.cpp).
#include <cstddef>

#include "find/text_pattern.hpp"

namespace find {

// The length of the leading repeat of `rest`, a valid regular expression after its leading
// option items; 0 when it starts with anything else, or holds an alternation or \Q quoting,
// which a group put behind the repeat could change the meaning of.
size_t leading_repeat_length(TextView rest);

}  // namespace find
