#include "find/leading_repeat.hpp"

#include <utility>

namespace find {

namespace {

bool is_hex(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool is_alnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The length of the escape at `at` (a backslash) when it stands for one character: a class
// such as \w or \p{L}, or a character such as \. or \x{41}; 0 for anything else (a back
// reference, an assertion such as \b, \R, \X).
size_t escape_length(TextView text, size_t at) {
  if (at + 1 >= text.size()) return 0;
  const char16_t c = text[at + 1];
  if (TextView(u"wWdDsShHvVNtnrfea").find(c) != TextView::npos) return 2;
  if (!is_alnum(c)) return 2;
  if (c == u'p' || c == u'P') {
    if (at + 2 >= text.size()) return 0;
    if (text[at + 2] != u'{') return 3;
    const size_t close = text.find(u'}', at + 3);
    return close == TextView::npos ? 0 : close + 1 - at;
  }
  if (c == u'x') {
    if (at + 2 < text.size() && text[at + 2] == u'{') {
      const size_t close = text.find(u'}', at + 3);
      return close == TextView::npos ? 0 : close + 1 - at;
    }
    size_t n = 2;
    while (n < 4 && at + n < text.size() && is_hex(text[at + n])) ++n;
    return n;
  }
  if (c == u'u') {  // \uhhhh, read as in Python
    for (size_t n = 2; n < 6; ++n)
      if (at + n >= text.size() || !is_hex(text[at + n])) return 0;
    return 6;
  }
  return 0;
}

// The length of the class at `at` (an opening bracket), through its closing bracket; 0 when
// it cannot be read here.
size_t class_length(TextView text, size_t at) {
  size_t i = at + 1;
  if (i < text.size() && text[i] == u'^') ++i;
  if (i < text.size() && text[i] == u']') ++i;  // a first "]" is a member
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u']') return i + 1 - at;
    if (c == u'\\') {
      i += 2;
    } else if (c == u'[' && i + 1 < text.size() &&
               (text[i + 1] == u':' || text[i + 1] == u'.' || text[i + 1] == u'=')) {
      const char16_t kind[] = {text[i + 1], u']', 0};
      const size_t close = text.find(kind, i + 2);
      if (close == TextView::npos) return 0;
      i = close + 2;
    } else {
      ++i;
    }
  }
  return 0;
}

// The length of the item of one character at `at`; 0 when there is none.
size_t single_item_length(TextView text, size_t at) {
  if (at >= text.size()) return 0;
  const char16_t c = text[at];
  if (c == u'.') return 1;
  if (c == u'[') return class_length(text, at);
  if (c == u'\\') return escape_length(text, at);
  if (TextView(u"^$|()?*+{}").find(c) != TextView::npos) return 0;
  if ((c & 0xFC00) == 0xD800) return at + 1 < text.size() ? 2 : 0;
  return (c & 0xFC00) == 0xDC00 ? 0 : 1;
}

// The length of the quantifier at `at`, with its lazy or possessive mark; 0 when there is none.
size_t quantifier_length(TextView text, size_t at) {
  if (at >= text.size()) return 0;
  size_t n = 0;
  if (text[at] == u'*' || text[at] == u'+' || text[at] == u'?') {
    n = 1;
  } else if (text[at] == u'{') {
    size_t i = at + 1;
    const size_t digits = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    if (i == digits) return 0;
    if (i < text.size() && text[i] == u',') {
      ++i;
      while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    }
    if (i >= text.size() || text[i] != u'}') return 0;
    n = i + 1 - at;
  } else {
    return 0;
  }
  if (at + n < text.size() && (text[at + n] == u'?' || text[at + n] == u'+')) ++n;
  return n;
}

// The opening of a plain, named or non-capturing group at the start of `text`: its length,
// and whether the group captures; length 0 for any other group or none.
std::pair<size_t, bool> group_opening(TextView text) {
  if (text.substr(0, 3) == u"(?:") return {3, false};
  if (text.substr(0, 1) == u"(" && text.substr(0, 2) != u"(?") return {1, true};
  for (TextView open : {u"(?<", u"(?P<", u"(?'"}) {
    if (text.substr(0, open.size()) != open) continue;
    const char16_t close = open.back() == u'\'' ? u'\'' : u'>';
    size_t i = open.size();
    while (i < text.size() && (is_alnum(text[i]) || text[i] == u'_')) ++i;
    if (i > open.size() && i < text.size() && text[i] == close) return {i + 1, true};
    return {0, false};  // a lookbehind, or no name
  }
  return {0, false};
}

// The length of the assertion at `at` that reads no character: ^, $, \b, \B, \A, \z, \Z or \G;
// 0 for anything else.
size_t assertion_length(TextView text, size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == u'^' || text[at] == u'$') return 1;
  if (text[at] != u'\\' || at + 1 >= text.size()) return 0;
  return TextView(u"bBAzZG").find(text[at + 1]) != TextView::npos ? 2 : 0;
}

}  // namespace

size_t leading_fixed_length(TextView rest) {
  if (rest.find(u'|') != TextView::npos || rest.find(u"\\Q") != TextView::npos) return 0;
  size_t at = 0;
  for (;;) {
    if (const size_t assertion = assertion_length(rest, at)) {
      at += assertion;
      continue;
    }
    const size_t item = single_item_length(rest, at);
    if (item == 0 || quantifier_length(rest, at + item) > 0) break;
    at += item;
  }
  // Nothing behind it that a callout put there would change.
  if (at < rest.size() && TextView(u"*+?{").find(rest[at]) != TextView::npos) return 0;
  return at;
}

LeadingRepeat leading_repeat(TextView rest) {
  if (rest.find(u'|') != TextView::npos || rest.find(u"\\Q") != TextView::npos) return {};
  const auto [opening, captured] = group_opening(rest);
  const size_t item = single_item_length(rest, opening);
  if (item == 0) return {};
  const size_t quantifier = quantifier_length(rest, opening + item);
  if (quantifier == 0) return {};
  size_t length = opening + item + quantifier;
  if (opening > 0) {  // a group holding the repeat alone
    if (length >= rest.size() || rest[length] != u')') return {};
    ++length;
  }
  // Nothing that would repeat what came before follows.
  if (length < rest.size() && TextView(u"*+?{").find(rest[length]) != TextView::npos) return {};
  return {length, opening, captured};
}

}  // namespace find
