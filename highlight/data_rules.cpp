#define PCRE2_CODE_UNIT_WIDTH 8
#include "highlight/data_rules.hpp"

#include <pcre2.h>

#include <memory>

#include "base/error.hpp"

namespace highlight {

namespace {

struct CodeFree {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchFree {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

// Unicode \b, \w and \d. The subject is checked once by valid_run and matched without the
// library's own check: that check runs from the start offset to the end of the subject on every
// call, which made finding all matches quadratic in the text.
Code compile(const char* pattern) {
  int err = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                   PCRE2_UTF | PCRE2_UCP, &err, &offset, nullptr);
  if (!code) throw base::ValueError(std::string("bad pattern: ") + pattern);
  return Code(code);
}

// The end of the run of well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
// past U+10FFFF) that starts at `at`.
size_t valid_run(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  auto in = [&](size_t i, unsigned lo, unsigned hi) {
    return i < text.size() && byte(i) >= lo && byte(i) <= hi;
  };
  while (at < text.size()) {
    unsigned c = byte(at);
    size_t n = 0;
    if (c < 0x80)
      n = 1;
    else if (c >= 0xC2 && c <= 0xDF)
      n = in(at + 1, 0x80, 0xBF) ? 2 : 0;
    else if (c >= 0xE0 && c <= 0xEF) {
      unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      n = in(at + 1, lo, hi) && in(at + 2, 0x80, 0xBF) ? 3 : 0;
    } else if (c >= 0xF0 && c <= 0xF4) {
      unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      n = in(at + 1, lo, hi) && in(at + 2, 0x80, 0xBF) && in(at + 3, 0x80, 0xBF) ? 4 : 0;
    }
    if (n == 0) break;
    at += n;
  }
  return at;
}

// Walks a UTF-8 text forwards, turning byte offsets into Tk offsets.
class TkCounter {
 public:
  explicit TkCounter(std::string_view text) : text_(text) {}
  long at(size_t byte) {
    for (; byte_ < byte && byte_ < text_.size(); ++byte_) {
      unsigned char c = static_cast<unsigned char>(text_[byte_]);
      if ((c & 0xC0) != 0x80) tk_ += (c & 0xF8) == 0xF0 ? 2 : 1;
    }
    return tk_;
  }

 private:
  std::string_view text_;
  size_t byte_ = 0;
  long tk_ = 0;
};

// Every match of `code` in `text`, left to right and without overlaps, as Tk spans. Invalid
// UTF-8 never matches: each run of valid text between invalid bytes is searched as a subject of
// its own, so that \b sees the start or end of a subject (no word character) beside them.
std::vector<Span> find_all(const Code& code, std::string_view text) {
  std::vector<Span> spans;
  std::unique_ptr<pcre2_match_data, MatchFree> md(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  TkCounter tk(text);
  for (size_t from = 0; from <= text.size();) {
    const size_t to = valid_run(text, from);
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data() + from);
    PCRE2_SIZE start = 0;
    while (start <= to - from) {
      int rc =
          pcre2_match(code.get(), subject, to - from, start, PCRE2_NO_UTF_CHECK, md.get(), nullptr);
      if (rc < 0) break;
      PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
      long begin = tk.at(from + ov[0]);
      spans.emplace_back(begin, tk.at(from + ov[1]));
      start = ov[1];
      if (ov[1] == ov[0]) {  // an empty match: on past the next character
        start = ov[0] + 1;
        while (start < to - from && (subject[start] & 0xC0) == 0x80) ++start;
      }
    }
    if (to == text.size()) break;
    from = to + 1;  // past the invalid byte
  }
  return spans;
}

}  // namespace

std::vector<TagSpans> data_keyword_spans(std::string_view code) {
  static const Code param = compile(R"(\bparam\b)");
  static const Code set = compile(R"(\bset\b)");
  static const Code true_word = compile(R"(\btrue\b)");
  static const Code false_word = compile(R"(\bfalse\b)");
  std::vector<TagSpans> out{{"PARAM", find_all(param, code)},
                            {"SET", find_all(set, code)},
                            {"BOOLEAN", find_all(true_word, code)}};
  std::vector<Span> falses = find_all(false_word, code);
  out.back().spans.insert(out.back().spans.end(), falses.begin(), falses.end());
  return out;
}

std::vector<Span> data_number_spans(std::string_view code) {
  static const Code number = compile(R"(\d+(\.\d+)?)");
  return find_all(number, code);
}

}  // namespace highlight
