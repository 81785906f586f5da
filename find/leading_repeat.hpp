#pragma once
// Where the start of a regular expression that needs little work ends. Its fixed start: items
// that each read one character at most, which a start position passes or fails at once. Its
// leading repeat: an item of one character (a class, a dot, a letter, an escape such as \w or
// \x{..}) with a quantifier, alone or in a group, at the very start. The compiled matcher runs such
// a repeat to its end once and lets every start position inside what it read fail at once, which a
// callout in front of the repeat would stop: a search counts its calls from behind it (see
// text_pattern.cpp).
#include <cstddef>

#include "find/text_pattern.hpp"

namespace find {

struct LeadingRepeat {
  size_t length = 0;      // code units from the start of the rest; 0 when there is none
  size_t opening = 0;     // the length of the group's opening; 0 when the repeat stands alone
  bool captured = false;  // the group captures
};

// The length of the fixed start of `rest`, a valid regular expression after its leading option
// items: characters, classes and escapes of one character without a quantifier, and the
// assertions ^ $ \b \B \A \z \Z \G. 0 when it holds an alternation, whose other branches
// would not pass behind it, or \Q quoting, or when a quantifier follows it.
size_t leading_fixed_length(TextView rest);

// The leading repeat of `rest`, a valid regular expression after its leading option items;
// none when it starts with anything else, or holds an alternation, whose other branches would
// not pass behind the repeat, or \Q quoting.
LeadingRepeat leading_repeat(TextView rest);

}  // namespace find
