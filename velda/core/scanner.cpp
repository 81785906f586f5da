// Turns model or data text into tokens whose `value` is the exact source text.
#include "velda/core/scanner.hpp"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace velda::core {
namespace {

// ASCII letters, digits and '_' only: a byte of a UTF-8 character never starts or continues
// a name, whatever the process locale says.
bool is_name_start(unsigned char c) {
  // ASCII letters and '_' only, tested by byte range, so a name never starts with a digit.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_name_char(unsigned char c) {
  return is_name_start(c) || (c >= '0' && c <= '9');
}
bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Switching on the length first means each word is compared only with keywords of its own length.
// Any word that matches none, "subject" included, is a NAME, and both "true" and "false" give
// BOOLEAN_LITERAL.
Tok model_keyword(std::string_view w) {
  switch (w.size()) {
    case 2:
      if (w == "in") return Tok::IN;
      break;
    case 3:
      if (w == "int") return Tok::INT;
      if (w == "set") return Tok::SET;
      if (w == "sum") return Tok::SUM;
      break;
    case 4:
      if (w == "dvar") return Tok::DVAR;
      if (w == "true") return Tok::BOOLEAN_LITERAL;
      break;
    case 5:
      if (w == "float") return Tok::FLOAT;
      if (w == "range") return Tok::RANGE;
      if (w == "param") return Tok::PARAM;
      if (w == "false") return Tok::BOOLEAN_LITERAL;
      if (w == "tuple") return Tok::TUPLE;
      break;
    case 6:
      if (w == "string") return Tok::STRING;
      if (w == "forall") return Tok::FORALL;
      break;
    case 7:
      if (w == "boolean") return Tok::BOOLEAN;
      break;
    case 8:
      if (w == "minimize") return Tok::MINIMIZE;
      if (w == "maximize") return Tok::MAXIMIZE;
      break;
  }
  return Tok::NAME;
}

// Data text has only these four keywords, so a word such as "int", "sum" or "dvar" in a data file
// is read as a NAME.
Tok data_keyword(std::string_view w) {
  if (w == "param") return Tok::PARAM;
  if (w == "set") return Tok::SET;
  if (w == "true" || w == "false") return Tok::BOOLEAN_LITERAL;
  return Tok::NAME;
}

// After these kinds a '-' subtracts; anywhere else it negates.
bool ends_operand(Tok k) {
  return k == Tok::NUMBER || k == Tok::NAME || k == Tok::RPAREN || k == Tok::RBRACKET ||
         k == Tok::STRING_LITERAL || k == Tok::BOOLEAN_LITERAL;
}

// The whole UTF-8 character at `p`, so that an error message quotes it rather than one of its
// bytes. A lead byte of 0xE0 to 0xEF gives three bytes. ASCII, a stray continuation byte, or a
// sequence cut short by the end of the text gives one byte.
std::string shown_char(const char* p, const char* end) {
  unsigned char c = *p;
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (static_cast<size_t>(end - p) < n) n = 1;
  return std::string(p, n);
}

}  // namespace

// Counts every byte that lacks the continuation pattern 10xxxxxx, so each character counts once at
// its lead byte, and a four-byte lead (0xF0 or more) counts two. For "a" followed by a two-byte
// and a four-byte character, 7 bytes give 1 + 1 + 2 = 4.
long tk_units(const char* begin, const char* end) {
  long n = 0;
  for (const char* p = begin; p < end; ++p) {
    unsigned char c = *p;
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

double number_value(std::string_view text) {
  double d = 0;
  // from_chars ignores the locale and is taken only when it reads the whole token without error.
  // Its out-of-range error is what sends a value to strtod below.
  auto r = std::from_chars(text.data(), text.data() + text.size(), d);
  if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return d;
  // Overflow and underflow: strtod gives infinity or the nearest value, as a model expects.
  return std::strtod(std::string(text).c_str(), nullptr);
}

std::string unquote(std::string_view literal) {
  std::string out;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    char c = literal[i];
    if (c == '\\' && i + 2 < literal.size()) {
      c = literal[++i];
      if (c == 'n')
        c = '\n';
      else if (c == 't')
        c = '\t';
    }
    out.push_back(c);
  }
  return out;
}

Scanner::Scanner(const std::string& code, ScanMode mode)
    : mode_(mode), end_(code.data() + code.size()), p_(code.data()), counted_(code.data()) {}

std::vector<Token> scan(const std::string& code, ScanMode mode) {
  std::vector<Token> out;
  out.reserve(code.size() / 2 + 8);  // pages are touched only when used
  Scanner scanner(code, mode);
  // Each call fills a freshly added token. The call that finds the end of the text returns false
  // and leaves that last token empty, so it is popped below.
  while (scanner.next(out.emplace_back())) {
  }
  out.pop_back();
  return out;
}

namespace {

// The token kind of a one-character operator or punctuation mark; Unknown for any other.
Tok single_char_kind(unsigned char c, Tok last) {
  switch (c) {
    case ';':
      return Tok::SEMI;
    case ',':
      return Tok::COMMA;
    case ':':
      return Tok::COLON;
    case '(':
      return Tok::LPAREN;
    case ')':
      return Tok::RPAREN;
    case '[':
      return Tok::LBRACKET;
    case ']':
      return Tok::RBRACKET;
    case '{':
      return Tok::LBRACE;
    case '}':
      return Tok::RBRACE;
    case '=':
      return Tok::ASSIGN;
    case '+':
      return Tok::PLUS;
    case '-':
      // '-' in "x - 1" is MINUS; in "(-1" or "= -3" it is UMINUS.
      return ends_operand(last) ? Tok::MINUS : Tok::UMINUS;
    case '*':
      return Tok::TIMES;
    case '/':
      return Tok::DIVIDE;
    case '<':
      return Tok::LT;
    case '>':
      return Tok::GT;
    case '!':
      return Tok::NOT;
    case '.':
      return Tok::DOT;
    default:
      return Tok::Unknown;
  }
}

struct OperatorSpelling {
  std::string_view text;
  Tok kind;
};

// Longer spellings first, so "..." is not read as ".." and ".".
constexpr OperatorSpelling kLongOperators[] = {
    {"...", Tok::ELLIPSIS}, {"..", Tok::DOTDOT}, {"<=", Tok::LE},  {">=", Tok::GE},
    {"==", Tok::EQ},        {"!=", Tok::NEQ},    {"&&", Tok::AND}, {"||", Tok::OR},
};

// Newline is left out so that skip_space can count lines on it.
bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

void Scanner::emit(Token& t, Tok kind, const char* start, int start_line) {
  tk_ += tk_units(counted_, start);
  t.type = tok_name_view(kind);
  t.value = std::string_view(start, static_cast<size_t>(p_ - start));
  t.index = tk_;
  t.lineno = start_line;
  t.kind = kind;
  tk_ += tk_units(start, p_);
  counted_ = p_;
  if (kind != Tok::COMMENT) last_ = kind;
}

long Scanner::offset_of(const char* at) const {
  return tk_ + tk_units(counted_, at);
}

void Scanner::skip_space() {
  while (p_ < end_) {
    if (*p_ == '\n')
      ++line_;
    else if (!is_blank(*p_))
      return;
    ++p_;
  }
}

// comment := "//" ... end of line | "/*" ... "*/"
Tok Scanner::comment() {
  const char* start = p_;
  // Reading p_[1] is in range because next enters here only after seeing a second byte. A line
  // comment stops before its newline, which skip_space then counts.
  if (p_[1] == '/') {
    while (p_ < end_ && *p_ != '\n') ++p_;
    return Tok::COMMENT;
  }
  p_ += 2;
  const int start_line = line_;
  while (p_ + 1 < end_ && !(p_[0] == '*' && p_[1] == '/')) {
    if (*p_ == '\n') ++line_;
    ++p_;
  }
  if (p_ + 1 >= end_)
    throw LexerError(start_line,
                     "Expected '*/' to close the comment opened here, found the end of the "
                     "text",
                     offset_of(start));
  p_ += 2;
  return Tok::COMMENT;
}

// word := name-start name-char*, with "int+", "float+" and "subject to" read as one token
Tok Scanner::word() {
  const char* start = p_;
  while (p_ < end_ && is_name_char(*p_)) ++p_;
  std::string_view w(start, p_ - start);
  // In data text a word is only a keyword or a NAME: neither "int+" nor "subject to" is joined
  // there.
  if (mode_ == ScanMode::Data) return data_keyword(w);
  Tok kind = model_keyword(w);
  // The '+' must follow at once: "int+" is INT_POS, while "int +" is INT then PLUS.
  if ((kind == Tok::INT || kind == Tok::FLOAT) && p_ < end_ && *p_ == '+') {
    ++p_;
    return kind == Tok::INT ? Tok::INT_POS : Tok::FLOAT_POS;
  }
  // model_keyword gives NAME for "subject", so without a following "to" it stays a NAME.
  if (w == "subject") return subject_to().value_or(kind);
  return kind;
}

// "subject" followed by white space and "to" as a whole word; the cursor moves past "to"
// only when it is there.
std::optional<Tok> Scanner::subject_to() {
  const char* q = p_;
  int extra_lines = 0;
  while (q < end_ && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) {
    if (*q == '\n') ++extra_lines;
    ++q;
  }
  // At least one white-space byte must come first, so q == p_ rejects "subject(" and "subject" at
  // the end. "to" must also be a whole word, so "subject total" is rejected. White space here is
  // space, tab, CR and newline only. Newlines are added to `line_` only on a match, since
  // otherwise the cursor stays before them and skip_space counts them.
  if (q == p_ || end_ - q < 2 || q[0] != 't' || q[1] != 'o' || (end_ - q > 2 && is_name_char(q[2])))
    return std::nullopt;
  p_ = q + 2;
  line_ += extra_lines;
  return Tok::SUBJECT_TO;
}

// number := digit+ ("." digit+)? (("e"|"E") ("+"|"-")? digit+)?
Tok Scanner::number() {
  while (p_ < end_ && is_digit(*p_)) ++p_;
  // A '.' joins the number only when a digit follows it, so "1..5" reads as 1, "..", 5 and "3." as
  // 3 and a DOT.
  if (p_ + 1 < end_ && *p_ == '.' && is_digit(p_[1])) {
    ++p_;
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  // The exponent is taken only when digits follow the 'e' and its sign. "2e" leaves the 'e' to be
  // read next as a name.
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    const char* q = p_ + 1;
    if (q < end_ && (*q == '+' || *q == '-')) ++q;
    if (q < end_ && is_digit(*q)) {
      while (q < end_ && is_digit(*q)) ++q;
      p_ = q;
    }
  }
  return Tok::NUMBER;
}

// string := '"' (escape | any but '"' and newline)* '"'
Tok Scanner::string_literal() {
  const char* start = p_;
  ++p_;
  while (p_ < end_ && *p_ != '"' && *p_ != '\n') {
    // A backslash carries the byte after it past the loop test, so \" does not end the string. A
    // backslash before a newline does not, and the newline then ends the string in an error.
    if (*p_ == '\\' && p_ + 1 < end_ && p_[1] != '\n') ++p_;
    ++p_;
  }
  if (p_ >= end_ || *p_ != '"')
    throw LexerError(line_, "Expected '\"' to close the string, found the end of the line",
                     offset_of(start));
  ++p_;
  return Tok::STRING_LITERAL;
}

// operator := one of kLongOperators | one punctuation character
Tok Scanner::operator_token() {
  // `rest` is never empty: next calls here only with `p_` before `end_`.
  const std::string_view rest(p_, static_cast<size_t>(end_ - p_));
  // Most operators are one character that starts no longer spelling: the first character
  // decides before any comparison.
  for (const OperatorSpelling& op : kLongOperators) {
    if (op.text.front() == rest.front() && rest.starts_with(op.text)) {
      p_ += op.text.size();
      return op.kind;
    }
  }
  const unsigned char c = *p_;
  const Tok kind = single_char_kind(c, last_);
  if (kind == Tok::Unknown) {
    // A lone '&' or '|' has no meaning of its own, so the message names '&&' or '||'.
    std::string hint = c == '&' ? "'&&'" : c == '|' ? "'||'" : "a name, number, string or operator";
    throw LexerError(
        line_, "Expected " + hint + ", found unexpected character '" + shown_char(p_, end_) + "'",
        offset_of(p_));
  }
  ++p_;
  return kind;
}

bool Scanner::next(Token& t) {
  skip_space();
  if (p_ >= end_) return false;
  const char* start = p_;
  const int start_line = line_;
  const unsigned char c = *p_;
  Tok kind;
  // A '/' starts a comment only when '/' or '*' follows it; otherwise it is a DIVIDE. `start_line`
  // is taken first so that a block comment spanning lines carries the line where it opened.
  if (c == '/' && p_ + 1 < end_ && (p_[1] == '/' || p_[1] == '*'))
    kind = comment();
  else if (is_name_start(c))
    kind = word();
  else if (is_digit(c))
    kind = number();
  else if (c == '"')
    kind = string_literal();
  else
    kind = operator_token();
  emit(t, kind, start, start_line);
  return true;
}

}  // namespace velda::core
