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

// Unicode \b, \w and \d; invalid UTF-8 never matches instead of failing the search.
Code compile(const char* pattern) {
  int err = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                    PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &err, &offset, nullptr);
  if (!code) throw base::ValueError(std::string("bad pattern: ") + pattern);
  return Code(code);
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

// Every match of `code` in `text`, left to right and without overlaps, as Tk spans.
std::vector<Span> find_all(const Code& code, std::string_view text) {
  std::vector<Span> spans;
  std::unique_ptr<pcre2_match_data, MatchFree> md(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  TkCounter tk(text);
  PCRE2_SIZE start = 0;
  while (start <= text.size()) {
    int rc = pcre2_match(code.get(), subject, text.size(), start, 0, md.get(), nullptr);
    if (rc < 0) break;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    long begin = tk.at(ov[0]);
    spans.emplace_back(begin, tk.at(ov[1]));
    start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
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
