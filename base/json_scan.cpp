// The one-pass JSON checker behind the session file's lazy reading (see json_scan.hpp). It
// follows the library's lexer and parser rule by rule: a NUL byte where a token starts is the
// end of the input, a byte order mark opens the text, strings are strict UTF-8 with paired
// surrogate escapes, a number beyond a double's range and nesting beyond kMaxJsonDepth are
// faults.
#include "base/json_scan.hpp"

#include <locale.h>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "base/json.hpp"

namespace base {
namespace {

// Bytes a string run holds as they are: printable ASCII except the quotation mark and the
// backslash. Anything else takes a closer look.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void fail(std::size_t at, const std::string& what) {
  throw nlohmann::json::parse_error::create(101, at + 1, "syntax error - " + what, nullptr);
}

double c_strtod(const std::string& text) {
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text.c_str(), nullptr, c_locale);
}

class Scanner {
 public:
  Scanner(std::string_view text, const std::function<bool(std::string_view)>& open)
      : t_(text), open_(open) {
    breaks_.assign(2 + 2 * (kMaxJsonDepth + 2), ' ');
    breaks_[0] = '\n';
  }

  std::optional<ScannedObject> run() {
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    skip();
    std::optional<ScannedObject> top;
    if (i_ < t_.size() && t_[i_] == '{') {
      top.emplace();
      object(0, 0, &top->members, &top->opened);
    } else {
      value(0, 0);
    }
    skip();
    if (i_ < t_.size() && t_[i_] != '\0') fail(i_, "unexpected text after the value");
    return top;
  }

 private:
  // Skips white space; says whether what it skipped is exactly `expected`.
  bool skip(std::string_view expected = {}) {
    std::size_t from = i_;
    while (i_ < t_.size() && is_space(t_[i_])) ++i_;
    return t_.substr(from, i_ - from) == expected;
  }

  // A line break and the indent of `level`, as the writer puts them.
  std::string_view line(int level) const {
    return std::string_view(breaks_).substr(0, 1 + 2 * static_cast<std::size_t>(level));
  }

  char peek() const {
    // The lexer reads a NUL byte where a token starts as the end of its input.
    return i_ < t_.size() ? t_[i_] : '\0';
  }

  void expect(char c, const char* what) {
    if (peek() != c) fail(i_, std::string("expected ") + what);
    ++i_;
  }

  // A value at the current position (white space skipped), `depth` containers around it,
  // written at `level`. Says whether it is written as the writer writes it.
  bool value(std::size_t depth, int level) {
    switch (peek()) {
      case '{':
        return object(depth, level, nullptr, nullptr);
      case '[':
        return array(depth, level);
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        if (peek() == '-' || is_digit(peek())) {
          number();
          return false;  // numbers are rare here: their text is never copied
        }
        fail(i_, "unexpected character where a value starts");
    }
  }

  bool literal(std::string_view word) {
    if (t_.substr(i_, word.size()) != word) fail(i_, "invalid literal");
    i_ += word.size();
    return true;
  }

  void number() {
    const std::size_t from = i_;
    if (peek() == '-') ++i_;
    if (peek() == '0') {
      ++i_;
    } else if (is_digit(peek())) {
      while (is_digit(peek())) ++i_;
    } else {
      fail(i_, "invalid number");
    }
    bool fraction_or_exponent = false;
    if (peek() == '.') {
      ++i_;
      if (!is_digit(peek())) fail(i_, "invalid number");
      while (is_digit(peek())) ++i_;
      fraction_or_exponent = true;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (!is_digit(peek())) fail(i_, "invalid number");
      while (is_digit(peek())) ++i_;
      fraction_or_exponent = true;
    }
    // An integer of up to 18 digits fits a 64-bit integer; anything else is read as the
    // library reads it, and refused beyond a double's range.
    if (fraction_or_exponent || i_ - from > 18) {
      if (!std::isfinite(c_strtod(std::string(t_.substr(from, i_ - from)))))
        fail(from, "number overflow");
    }
  }

  int hex4(std::size_t at) const {
    if (at + 4 > t_.size()) fail(at, "invalid \\u escape");
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int h = hex_value(t_[at + k]);
      if (h < 0) fail(at, "invalid \\u escape");
      v = v * 16 + h;
    }
    return v;
  }

  // Past one UTF-8 sequence that starts at i_ with a byte of 0x80 or more.
  void utf8() {
    auto byte = [&](std::size_t k) -> unsigned {
      return i_ + k < t_.size() ? static_cast<unsigned char>(t_[i_ + k]) : 0u;
    };
    const unsigned c = byte(0);
    unsigned lo = 0x80, hi = 0xBF;
    std::size_t more = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      fail(i_, "invalid UTF-8 byte");
    }
    for (std::size_t k = 1; k <= more; ++k) {
      const unsigned b = byte(k);
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) fail(i_, "invalid UTF-8 byte");
    }
    i_ += more + 1;
  }

  bool string() {
    const std::size_t n = t_.size();
    bool canonical = true;
    ++i_;
    while (true) {
      while (i_ < n && kPlain[static_cast<unsigned char>(t_[i_])]) ++i_;
      if (i_ >= n) fail(i_, "missing closing quote");
      const unsigned char c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        ++i_;
        return canonical;
      }
      if (c == '\\') {
        const char e = i_ + 1 < n ? t_[i_ + 1] : '\0';
        switch (e) {
          case '"':
          case '\\':
          case 'b':
          case 'f':
          case 'n':
          case 'r':
          case 't':
            i_ += 2;
            break;
          case '/':
            canonical = false;
            i_ += 2;
            break;
          case 'u': {
            const int code = hex4(i_ + 2);
            const std::string_view digits = t_.substr(i_ + 2, 4);
            i_ += 6;
            if (code >= 0xD800 && code <= 0xDBFF) {
              if (!(i_ + 1 < n && t_[i_] == '\\' && t_[i_ + 1] == 'u'))
                fail(i_, "unpaired surrogate escape");
              const int low = hex4(i_ + 2);
              if (low < 0xDC00 || low > 0xDFFF) fail(i_, "unpaired surrogate escape");
              i_ += 6;
              canonical = false;
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
              fail(i_, "unpaired surrogate escape");
            } else {
              // The writer escapes only the controls that have no short form, in lower case.
              static const char* const kHex = "0123456789abcdef";
              const bool short_form =
                  code == 8 || code == 9 || code == 10 || code == 12 || code == 13;
              const char written[4] = {'0', '0', kHex[(code >> 4) & 15], kHex[code & 15]};
              if (code >= 0x20 || short_form || digits != std::string_view(written, 4))
                canonical = false;
            }
            break;
          }
          default:
            fail(i_, "invalid escape");
        }
        continue;
      }
      if (c < 0x20) fail(i_, "control character in a string");
      utf8();
    }
  }

  bool array(std::size_t depth, int level) {
    if (depth >= kMaxJsonDepth) fail(i_, "nesting too deep");
    ++i_;
    bool canonical = true;
    if (skip(), peek() == ']') {
      canonical = t_[i_ - 1] == '[';
      ++i_;
      return canonical;
    }
    // Rewind the check of the first item's leading space: it is compared below.
    std::size_t space_from = i_;
    while (space_from > 0 && is_space(t_[space_from - 1])) --space_from;
    canonical = t_.substr(space_from, i_ - space_from) == line(level + 1);
    while (true) {
      canonical = value(depth + 1, level + 1) && canonical;
      if (skip(), peek() == ',') {
        canonical = canonical && t_[i_ - 1] != ' ' && !is_space(t_[i_ - 1]);
        ++i_;
        canonical = skip(line(level + 1)) && canonical;
        continue;
      }
      std::size_t from = i_;
      while (from > 0 && is_space(t_[from - 1])) --from;
      canonical = canonical && t_.substr(from, i_ - from) == line(level);
      expect(']', "',' or ']'");
      return canonical;
    }
  }

  // An object; at the top (`members` given) its members are listed, and the members of the
  // values the caller opens as well.
  bool object(std::size_t depth, int level, std::vector<ScannedMember>* members,
              std::vector<std::optional<std::vector<ScannedMember>>>* opened) {
    if (depth >= kMaxJsonDepth) fail(i_, "nesting too deep");
    ++i_;
    bool canonical = skip(line(level + 1));
    if (peek() == '}') {
      canonical = t_[i_ - 1] == '{';
      ++i_;
      return canonical;
    }
    std::size_t count = 0;
    std::string_view first_keys[16];
    while (true) {
      if (peek() != '"') fail(i_, "expected a key");
      const std::size_t key_from = i_;
      bool member_canonical = string();
      const std::string_view key = t_.substr(key_from, i_ - key_from);
      member_canonical = skip() && member_canonical;
      expect(':', "':'");
      member_canonical = skip(" ") && member_canonical;
      const std::size_t value_from = i_;
      std::optional<std::vector<ScannedMember>> inner;
      if (opened && peek() == '{' && open_(key)) {
        inner.emplace();
        object(depth + 1, level + 1, &*inner, nullptr);
        member_canonical = false;  // listed member by member instead
      } else {
        member_canonical = value(depth + 1, level + 1) && member_canonical;
      }
      if (members) {
        members->push_back({key, t_.substr(value_from, i_ - value_from), member_canonical});
        if (opened) opened->push_back(std::move(inner));
      } else if (canonical && member_canonical) {
        // A repeated key would be written once: only small objects are checked for one.
        if (count == std::size(first_keys)) {
          canonical = false;
        } else {
          for (std::size_t k = 0; k < count; ++k)
            if (first_keys[k] == key) canonical = false;
          first_keys[count] = key;
        }
      }
      ++count;
      canonical = canonical && member_canonical;
      const bool tight = skip();
      if (peek() == ',') {
        canonical = canonical && tight;
        ++i_;
        canonical = skip(line(level + 1)) && canonical;
        continue;
      }
      std::size_t from = i_;
      while (from > value_from && is_space(t_[from - 1])) --from;
      canonical = canonical && t_.substr(from, i_ - from) == line(level);
      expect('}', "',' or '}'");
      return canonical;
    }
  }

  std::string_view t_;
  const std::function<bool(std::string_view)>& open_;
  std::string breaks_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<ScannedObject> scan_json(std::string_view text,
                                       const std::function<bool(std::string_view)>& open) {
  return Scanner(text, open).run();
}

std::string decode_json_string(std::string_view written) {
  std::string_view inner = written.substr(1, written.size() - 2);
  std::string out;
  if (inner.find('\\') == std::string_view::npos) return std::string(inner);
  out.reserve(inner.size());
  auto put_code = [&](unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  auto hex4 = [&](std::size_t at) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v * 16 + hex_value(inner[at + k]);
    return v;
  };
  for (std::size_t i = 0; i < inner.size();) {
    const std::size_t slash = inner.find('\\', i);
    if (slash == std::string_view::npos) {
      out.append(inner.substr(i));
      break;
    }
    out.append(inner.substr(i, slash - i));
    const char e = inner[slash + 1];
    i = slash + 2;
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned cp = hex4(i);
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4(i + 2) - 0xDC00);
          i += 6;
        }
        put_code(cp);
        break;
      }
      default:  // '"', '\\', '/'
        out += e;
    }
  }
  return out;
}

}  // namespace base
