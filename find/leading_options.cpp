#include "find/leading_options.hpp"

namespace find {

namespace {

struct OptionItem {
  TextView name;  // between "(*" and ")", or before "=digits)" when it takes a number
  bool takes_number;
};

// The start-of-pattern items of PCRE2 10.42 (pcre2pattern, "Special start-of-pattern items").
constexpr OptionItem kOptionItems[] = {
    {u"UTF", false},
    {u"UCP", false},
    {u"NO_AUTO_POSSESS", false},
    {u"NO_DOTSTAR_ANCHOR", false},
    {u"NO_JIT", false},
    {u"NO_START_OPT", false},
    {u"NOTEMPTY", false},
    {u"NOTEMPTY_ATSTART", false},
    {u"CR", false},
    {u"LF", false},
    {u"NUL", false},
    {u"CRLF", false},
    {u"ANYCRLF", false},
    {u"ANY", false},
    {u"BSR_ANYCRLF", false},
    {u"BSR_UNICODE", false},
    {u"LIMIT_HEAP", true},
    {u"LIMIT_MATCH", true},
    {u"LIMIT_DEPTH", true},
    {u"LIMIT_RECURSION", true},
};

// The length of `item` at the start of `text`, 0 when it is not there.
size_t item_length(TextView text, const OptionItem& item) {
  if (text.substr(0, 2) != u"(*" || text.substr(2, item.name.size()) != item.name) return 0;
  size_t at = 2 + item.name.size();
  if (item.takes_number) {
    if (text.substr(at, 1) != u"=") return 0;
    size_t digits = ++at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    if (at == digits) return 0;
  }
  return text.substr(at, 1) == u")" ? at + 1 : 0;
}

}  // namespace

size_t leading_options_length(TextView pattern) {
  size_t length = 0;
  for (bool found = true; found;) {
    found = false;
    for (const OptionItem& item : kOptionItems) {
      if (size_t n = item_length(pattern.substr(length), item)) {
        length += n;
        found = true;
        break;
      }
    }
  }
  return length;
}

}  // namespace find
