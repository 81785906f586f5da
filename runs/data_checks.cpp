// Data names of a model, the missing-data search and the solve success test.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "runs/data_checks.hpp"

#include <pcre2.h>

#include <memory>

#include "base/error.hpp"
#include "velda/core/data.hpp"

namespace runs {

namespace {

// Scalar and set declarations such as `int n = ...;`.
constexpr const char* PATTERN_A =
    R"(\b(?:int|float|boolean|set)\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*\.\.\.)";
// Indexed declarations such as `float cost[1..n] = ...;` (brackets on one line).
constexpr const char* PATTERN_B =
    R"(\b(?:int|float|boolean|set)\s+([A-Za-z_][A-Za-z0-9_]*)\s*\[.*?\]\s*=\s*\.\.\.)";

struct CodeFree {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchFree {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using Match = std::unique_ptr<pcre2_match_data, MatchFree>;

// Unicode-aware \b and \s; "." stops at a line feed only.
Code compile(const std::string& pattern) {
  int err = 0;
  PCRE2_SIZE offset = 0;
  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &err, &offset, ctx);
  pcre2_compile_context_free(ctx);
  if (!code) throw base::ValueError("bad pattern: " + pattern);
  return Code(code);
}

// Group 1 of every match, left to right.
void add_group_one(const Code& code, const std::string& text, std::set<std::string>& out) {
  Match md(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  PCRE2_SIZE start = 0;
  auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  while (start <= text.size()) {
    int rc = pcre2_match(code.get(), subject, text.size(), start, 0, md.get(), nullptr);
    if (rc < 0) break;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    out.insert(text.substr(ov[2], ov[3] - ov[2]));
    start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
  }
}

bool found(const Code& code, const std::string& text) {
  Match md(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  return pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                     md.get(), nullptr) >= 0;
}

std::string escape(const std::string& name) {
  std::string out;
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || static_cast<unsigned char>(c) >= 0x80;
    if (!plain) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::set<std::string> collect_data_names(const std::string& model_text) {
  static const Code a = compile(PATTERN_A);
  static const Code b = compile(PATTERN_B);
  std::set<std::string> names;
  add_group_one(a, model_text, names);
  add_group_one(b, model_text, names);
  return names;
}

std::vector<std::string> missing_data_names(const std::set<std::string>& names,
                                            const std::string& data_text) {
  std::vector<std::string> missing;
  for (const auto& name : names) {
    Code code = compile("\\b" + escape(name) + "\\s*(=|\\[)");
    if (!found(code, data_text)) missing.push_back(name);
  }
  return missing;
}

std::optional<std::string> data_parse_failure(const std::string& data_text) {
  try {
    // The compile path's one-pass reader: the same grammar without a token list.
    velda::core::parse_data_text(data_text);
    return std::nullopt;
  } catch (const std::exception&) {
    // Failed: the lexer-first pass below names the failure the way it always has.
  }
  // Lexed whole first, then parsed, so the failure reported is the one it always was (a
  // lexer error anywhere comes before a parse error).
  try {
    velda::core::RIRDataLexer lexer;
    std::vector<velda::core::Token> tokens = lexer.tokenize(data_text);
    velda::core::RIRDataParser().parse(tokens, lexer);
  } catch (const std::exception& e) {
    return base::shown(e);
  }
  return std::nullopt;
}

bool solve_succeeded(const base::Json& result) {
  try {
    if (!result.is_object()) return false;
    auto solution = result.find("solution");
    if (solution != result.end() && base::truthy(*solution)) return true;
    auto status = result.find("status");
    std::string text = status == result.end() ? "" : base::str(*status);
    std::string low = base::lower(text);
    return low == "optimal" || low == "feasible" || low == "optimal solution" ||
           low == "feasible solution" || low == "success";
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace runs
