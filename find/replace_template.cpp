// Parsing of a replacement template into literal pieces and group references.
#include "find/replace_template.hpp"

namespace find {

namespace {

bool is_digit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool is_octal(char16_t c) {
  return c >= u'0' && c <= u'7';
}
bool is_ascii_letter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool is_name_start(char16_t c) {
  return is_ascii_letter(c) || c == u'_' || c >= 0x80;
}

// The character of a one-letter escape, or 0 when the letter has none.
char16_t escape_char(char16_t c) {
  switch (c) {
    case u'a':
      return 7;
    case u'b':
      return 8;
    case u'f':
      return 12;
    case u'n':
      return 10;
    case u'r':
      return 13;
    case u't':
      return 9;
    case u'v':
      return 11;
    case u'\\':
      return u'\\';
    default:
      return 0;
  }
}

}  // namespace

ReplaceTemplate::ReplaceTemplate(TextView source, const Pattern& pattern) {
  const size_t groups = pattern.group_count();
  Text literal;
  // Flushes any pending literal before the group number so pieces keep template order; the
  // moved-from literal is cleared so later characters can build into it again.
  auto add_group = [&](size_t number) {
    if (number > groups) throw PatternError("invalid group reference " + std::to_string(number));
    if (!literal.empty()) pieces_.emplace_back(std::move(literal));
    literal.clear();
    pieces_.emplace_back(number);
  };

  size_t i = 0;
  const size_t n = source.size();
  while (i < n) {
    char16_t c = source[i];
    if (c != u'\\') {
      literal.push_back(c);
      ++i;
      continue;
    }
    // A backslash as the template's last unit has nothing to escape.
    if (i + 1 >= n) throw PatternError("bad escape (end of template)");
    c = source[i + 1];
    i += 2;
    if (c == u'g') {
      if (i >= n || source[i] != u'<') throw PatternError("missing <");
      // The name is everything between '<' and the first later '>', so a name cannot hold '>'.
      size_t close = source.find(u'>', i + 1);
      if (close == TextView::npos) throw PatternError("missing >, unterminated name");
      TextView name = source.substr(i + 1, close - i - 1);
      i = close + 1;
      if (name.empty()) throw PatternError("missing group name");
      if (is_digit(name[0])) {
        size_t number = 0;
        // The bound is checked after each digit, so a long digit run stops before the number can
        // overflow: with 5 groups, "\g<12>" passes 1 and fails at 12.
        for (char16_t d : name) {
          if (!is_digit(d)) throw PatternError("bad character in group name");
          number = number * 10 + (d - u'0');
          if (number > groups) throw PatternError("invalid group reference");
        }
        add_group(number);
      } else {
        if (!is_name_start(name[0])) throw PatternError("bad character in group name");
        std::optional<size_t> number = pattern.group_number(name);
        if (!number) throw PatternError("unknown group name");
        add_group(*number);
      }
    } else if (c == u'0') {
      // "\0" with up to two more octal digits is a character, never group 0.
      unsigned value = 0;
      // At most two further octal digits are taken: "\012" gives unit 10, while "\08" gives unit 0
      // followed by a literal '8'.
      for (int k = 0; k < 2 && i < n && is_octal(source[i]); ++k)
        value = value * 8 + (source[i++] - u'0');
      literal.push_back(static_cast<char16_t>(value));
    } else if (is_digit(c)) {
      // One or two digits name a group, unless three octal digits form a character: "\101" gives
      // 'A' (65), "\18" refers to group 18, and "\189" is group 18 followed by a literal '9'.
      unsigned number = c - u'0';
      if (i < n && is_digit(source[i])) {
        char16_t second = source[i];
        if (is_octal(c) && is_octal(second) && i + 1 < n && is_octal(source[i + 1])) {
          unsigned value = (c - u'0') * 64 + (second - u'0') * 8 + (source[i + 1] - u'0');
          // Three octal digits reach 0777, so values from 0400 up are rejected.
          if (value > 0377) throw PatternError("octal escape value outside of range 0-0o377");
          literal.push_back(static_cast<char16_t>(value));
          i += 2;
          continue;
        }
        number = number * 10 + (second - u'0');
        ++i;
      }
      add_group(number);
    } else if (char16_t e = escape_char(c)) {
      literal.push_back(e);
    } else if (is_ascii_letter(c)) {
      throw PatternError("bad escape");
    } else {
      // A non-letter keeps its backslash, so "\." stays "\." in the output.
      literal.push_back(u'\\');
      literal.push_back(c);
    }
  }
  // The last run of literal text after the final group reference.
  if (!literal.empty()) pieces_.emplace_back(std::move(literal));
}

void ReplaceTemplate::expand(const Match& match, TextView subject, Text& out) const {
  for (const Piece& piece : pieces_) {
    if (const Text* text = std::get_if<Text>(&piece)) {
      out += *text;
    } else if (std::optional<Span> span = match.group(std::get<size_t>(piece))) {
      out.append(subject.substr(span->start, span->end - span->start));
    }
  }
}

}  // namespace find
