#include "find/leading_options.hpp"

namespace find {

namespace {

struct OptionItem {
  TextView name;  // between "(*" and ")", or before "=digits)" when it takes a number
  bool takes_number;
  bool keeps_matches_behind_prefix;
};

// The start-of-pattern items of PCRE2 10.42 (pcre2pattern, "Special start-of-pattern items").
// Unicode and property support, which every regular expression here has anyway; switches of
// start-up optimisations and of JIT, which change how fast a match is found, not which; a
// newline of one unit; what \R matches; and (*NOTEMPTY), which holds at every position alike.
constexpr OptionItem kOptionItems[] = {
    {u"UTF", false, true},
    {u"UCP", false, true},
    {u"NO_AUTO_POSSESS", false, true},
    {u"NO_DOTSTAR_ANCHOR", false, true},
    {u"NO_JIT", false, true},
    {u"NO_START_OPT", false, true},
    {u"NOTEMPTY", false, true},
    {u"NOTEMPTY_ATSTART", false, false},
    {u"CR", false, true},
    {u"LF", false, true},
    {u"NUL", false, true},
    {u"CRLF", false, false},
    {u"ANYCRLF", false, false},
    {u"ANY", false, false},
    {u"BSR_ANYCRLF", false, true},
    {u"BSR_UNICODE", false, true},
    {u"LIMIT_HEAP", true, false},
    {u"LIMIT_MATCH", true, false},
    {u"LIMIT_DEPTH", true, false},
    {u"LIMIT_RECURSION", true, false},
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

LeadingOptions leading_options(TextView pattern) {
  LeadingOptions out;
  for (bool found = true; found;) {
    found = false;
    for (const OptionItem& item : kOptionItems) {
      if (size_t n = item_length(pattern.substr(out.length), item)) {
        if (item.name != u"NO_JIT") out.kept.append(pattern.substr(out.length, n));
        if (item.name != u"NO_JIT" && item.name != u"NO_START_OPT")
          out.kept_without_verbs.append(pattern.substr(out.length, n));
        out.length += n;
        out.keep_matches_behind_prefix &= item.keeps_matches_behind_prefix;
        out.bound_to_start_offset |= item.name == u"NOTEMPTY_ATSTART";
        found = true;
        break;
      }
    }
  }
  return out;
}

}  // namespace find
