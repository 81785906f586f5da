#pragma once
// Where a regular expression's leading repeat ends: an item of one character (a class, a dot,
// a letter, an escape such as \w or \x{..}) with a quantifier, alone or in a group, at
// the very start. The compiled matcher runs such a repeat to its end once and lets every start
// position inside what it read fail at once, so a search can follow what the repeat reads
// from behind it (see text_pattern.cpp).
#include <cstddef>

#include "find/text_pattern.hpp"

namespace find {

struct LeadingRepeat {
  size_t length = 0;      // code units from the start of the rest; 0 when there is none
  size_t opening = 0;     // the length of the group's opening; 0 when the repeat stands alone
  bool captured = false;  // the group captures
};

// The leading repeat of `rest`, a valid regular expression after its leading option items;
// none when it starts with anything else, or holds an alternation or \Q quoting, which a group
// put behind the repeat could change the meaning of.
LeadingRepeat leading_repeat(TextView rest);

}  // namespace find
