/*
 * Gives values, strings and file names a fixed written form. str handles scalars and hands lists
 * and mappings to repr, which quotes texts and recurses through items. strip, rstrip and
 * splitlines decode UTF-8 to code points, test them with is_unicode_space or is_line_boundary, and
 * encode the kept range back, so multi-byte spaces and separators count.
 */
#include "base/text.hpp"

#include <cstdint>
#include <cstring>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace base {

std::string float_text(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  char buf[64];
  // Shortest round-trip digits in scientific form, e.g. 12.0 gives "1.2e+01"; its digits and
  // exponent are laid out again below.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  size_t e = sci.find('e');
  std::string mant = sci.substr(0, e);
  int exp = std::stoi(sci.substr(e + 1));
  bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  std::string out;
  // Exponents below -4 or from 16 up stay scientific with a two-digit exponent: 1e16 gives
  // "1e+16", 1.5e-5 gives "1.5e-05".
  if (exp < -4 || exp >= 16) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    out += eb;
  } else if (exp < 0) {
    // 0.00012 (exponent -4, digits "12") gives "0." plus three zeros plus "12".
    out = "0." + std::string(-exp - 1, '0') + digits;
  } else {
    int int_digits = exp + 1;
    if (static_cast<int>(digits.size()) <= int_digits) {
      // Digits that don't reach the point are padded with zeros and get ".0": 12.0 (digits "12",
      // two integer digits) gives "12.0".
      out = digits + std::string(int_digits - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, int_digits) + "." + digits.substr(int_digits);
    }
  }
  return neg ? "-" + out : out;
}

namespace {

std::string quote(const std::string& s) {
  // Double quotes only when the text holds a single quote and no double quote, so "it's" needs no
  // escape; otherwise single quotes, escaping any inside.
  char q = (s.find('\'') != std::string::npos && s.find('"') == std::string::npos) ? '"' : '\'';
  std::string out(1, q);
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c == q) {
          out += '\\';
          out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char b[8];
          std::snprintf(b, sizeof b, "\\x%02x", static_cast<unsigned char>(c));
          out += b;
        } else {
          out += c;
        }
    }
  }
  return out + q;
}

}  // namespace

// Keys and texts are quoted, items joined by ", "; other values take str's form, so None and True
// stay unquoted.
std::string repr(const Json& v) {
  if (v.is_string()) return quote(v.get<std::string>());
  if (v.is_array()) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ", ";
      first = false;
      out += repr(item);
    }
    return out + "]";
  }
  if (v.is_object()) {
    std::string out = "{";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      out += quote(it.key()) + ": " + repr(it.value());
    }
    return out + "}";
  }
  return str(v);
}

std::string str(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "None";
    case Json::value_t::boolean:
      return v.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer:
      return std::to_string(v.get<long long>());
    case Json::value_t::number_unsigned:
      return std::to_string(v.get<unsigned long long>());
    case Json::value_t::number_float:
      return float_text(v.get<double>());
    case Json::value_t::string:
      return v.get<std::string>();
    default:
      return repr(v);
  }
}

bool truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return false;
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
      return v.get<long long>() != 0;
    case Json::value_t::number_unsigned:
      return v.get<unsigned long long>() != 0;
    case Json::value_t::number_float:
      return v.get<double>() != 0.0;
    case Json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return !v.empty();
    default:
      return true;
  }
}

std::optional<long long> to_int(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_unsigned()) {
    auto u = v.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      return std::nullopt;
    return static_cast<long long>(u);
  }
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) {
    // Only a value that fits converts; the cast of one beyond the range is undefined.
    double d = std::trunc(v.get<double>());
    // Bounds are -2^63 inclusive and 2^63 exclusive, the range of long long; after trunc, 2.9
    // gives 2 and -2.9 gives -2.
    if (!std::isfinite(d) || d < -0x1p63 || d >= 0x1p63) return std::nullopt;
    return static_cast<long long>(d);
  }
  if (v.is_string()) {
    std::string s = strip(v.get<std::string>());
    std::string digits;
    for (char c : s)
      if (c != '_') digits += c;
    // Underscores are dropped, " 1_000 " giving 1000, but one at either end is refused;
    // digits.empty() is tested first so front() and back() never touch an empty text.
    if (digits.empty() || s.front() == '_' || s.back() == '_') return std::nullopt;
    const char* b = digits.data();
    const char* e = b + digits.size();
    // from_chars takes a minus sign but not a plus, so one leading plus is skipped here.
    if (*b == '+') ++b;
    long long out = 0;
    auto res = std::from_chars(b, e, out);
    if (res.ec != std::errc() || res.ptr != e) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    char32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      // A byte that cannot start a sequence becomes U+FFFD and decoding goes on from the next
      // byte.
      out += U'\uFFFD';
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // A short or broken sequence yields one U+FFFD for its lead byte only; the bytes after it are
    // read again, so "\xC3(" gives U+FFFD then '('.
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += cp;
    i += extra + 1;
  }
  return out;
}

std::string encode_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    // Byte count follows the code point's range: below 0x80 one, below 0x800 two, below 0x10000
    // three, else four.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Eight ASCII bytes at a time: a session file is mostly ASCII.
    std::uint64_t word;
    // Only when eight bytes remain; memcpy reads them without assuming alignment, and a word with
    // no high bit set is skipped whole.
    if (i + sizeof word <= s.size()) {
      std::memcpy(&word, s.data() + i, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        i += sizeof word;
        continue;
      }
    }
    unsigned char c = s[i];
    int extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = s[i + k];
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, UTF-16 surrogates and code points past
    // U+10FFFF.
    if ((extra == 2 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF ||
        (extra == 3 && cp < 0x10000))
      return false;
    i += extra + 1;
  }
  return true;
}

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Tab, space and 0x1F are white space for strip but not line boundaries.
bool is_line_boundary(char32_t c) {
  switch (c) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

namespace {

std::string strip_sides(std::string_view s, bool leading) {
  // Decoding first lets multi-byte spaces such as U+3000 be trimmed; invalid bytes come back as
  // encoded U+FFFD.
  std::u32string u = decode_utf8(s);
  size_t b = 0, e = u.size();
  while (leading && b < e && is_unicode_space(u[b])) ++b;
  while (e > b && is_unicode_space(u[e - 1])) --e;
  // e stops at b, so a text of spaces alone gives "".
  return encode_utf8(std::u32string_view(u).substr(b, e - b));
}

}  // namespace

std::string strip(std::string_view s) {
  return strip_sides(s, true);
}

std::string rstrip(std::string_view s) {
  return strip_sides(s, false);
}

std::vector<std::string> splitlines(std::string_view s) {
  std::u32string u = decode_utf8(s);
  std::vector<std::string> out;
  size_t start = 0, i = 0;
  while (i < u.size()) {
    if (is_line_boundary(u[i])) {
      out.push_back(encode_utf8(std::u32string_view(u).substr(start, i - start)));
      // CR then LF is one boundary: "a\r\nb\n" gives ["a", "b"].
      if (u[i] == U'\r' && i + 1 < u.size() && u[i + 1] == U'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Text after the last boundary is a final line; a trailing boundary adds none, and empty input
  // gives no lines.
  if (start < u.size()) out.push_back(encode_utf8(std::u32string_view(u).substr(start)));
  return out;
}

size_t length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

size_t tk_length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
    // A four-byte lead adds one more: "a" then U+1F600 counts 3.
    if ((c & 0xF8) == 0xF0) ++n;
  }
  return n;
}

std::string basename(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::pair<std::string, std::string> splitext(std::string_view path) {
  size_t slash = path.find_last_of('/');
  size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || dot < name_start) return {std::string(path), ""};
  size_t first_non_dot = name_start;
  while (first_non_dot < path.size() && path[first_non_dot] == '.') ++first_non_dot;
  // A dot in an earlier folder, or among the dots that start the name, is no extension: "a.b/c"
  // and ".bashrc" keep none, while "a/.b.c" splits into "a/.b" and ".c".
  if (dot < first_non_dot) return {std::string(path), ""};
  return {std::string(path.substr(0, dot)), std::string(path.substr(dot))};
}

std::string rstrip_newlines(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] == '\n') --e;
  return std::string(s.substr(0, e));
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace base
