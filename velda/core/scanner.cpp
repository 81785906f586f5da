// Turns model or data text into tokens whose `value` is the exact source text.
#include "velda/core/scanner.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace velda::core {
namespace {

// ASCII letters, digits and '_' only: a byte of a UTF-8 character never starts or continues
// a name, whatever the process locale says.
bool is_name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_name_char(unsigned char c) {
  return is_name_start(c) || (c >= '0' && c <= '9');
}
bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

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

std::string shown_char(const char* p, const char* end) {
  unsigned char c = *p;
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (static_cast<size_t>(end - p) < n) n = 1;
  return std::string(p, n);
}

}  // namespace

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
  while (scanner.next(out.emplace_back())) {
  }
  out.pop_back();
  return out;
}

bool Scanner::next(Token& t) {
  const char* const end = end_;
  const char*& p = p_;
  int& line = line_;
  const ScanMode mode = mode_;

  auto emit = [&](Tok kind, const char* start, const char* stop, int start_line) {
    tk_ += tk_units(counted_, start);
    t.type = tok_name_view(kind);
    t.value = std::string_view(start, static_cast<size_t>(stop - start));
    t.index = tk_;
    t.lineno = start_line;
    t.kind = kind;
    tk_ += tk_units(start, stop);
    counted_ = stop;
    if (kind != Tok::COMMENT) last_ = kind;
  };
  // The Tk offset of a place at or after `counted_`, for an error there.
  auto offset_of = [&](const char* at) { return tk_ + tk_units(counted_, at); };

  while (p < end) {
    unsigned char c = *p;
    if (c == '\n') {
      ++line;
      ++p;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++p;
      continue;
    }
    const char* start = p;
    const int start_line = line;
    if (c == '/' && p + 1 < end && p[1] == '/') {
      while (p < end && *p != '\n') ++p;
      emit(Tok::COMMENT, start, p, start_line);
      return true;
    }
    if (c == '/' && p + 1 < end && p[1] == '*') {
      p += 2;
      while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) {
        if (*p == '\n') ++line;
        ++p;
      }
      if (p + 1 >= end)
        throw LexerError(start_line,
                         "Expected '*/' to close the comment opened here, found the end of the "
                         "text",
                         offset_of(start));
      p += 2;
      emit(Tok::COMMENT, start, p, start_line);
      return true;
    }
    if (is_name_start(c)) {
      while (p < end && is_name_char(*p)) ++p;
      std::string_view word(start, p - start);
      Tok kind = mode == ScanMode::Model ? model_keyword(word) : data_keyword(word);
      if (mode == ScanMode::Model) {
        if ((kind == Tok::INT || kind == Tok::FLOAT) && p < end && *p == '+') {
          ++p;
          kind = kind == Tok::INT ? Tok::INT_POS : Tok::FLOAT_POS;
        } else if (word == "subject") {
          const char* q = p;
          int extra_lines = 0;
          while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) {
            if (*q == '\n') ++extra_lines;
            ++q;
          }
          if (q > p && end - q >= 2 && q[0] == 't' && q[1] == 'o' &&
              (end - q == 2 || !is_name_char(q[2]))) {
            p = q + 2;
            line += extra_lines;
            kind = Tok::SUBJECT_TO;
          }
        }
      }
      emit(kind, start, p, start_line);
      return true;
    }
    if (is_digit(c)) {
      while (p < end && is_digit(*p)) ++p;
      if (p + 1 < end && *p == '.' && is_digit(p[1])) {
        ++p;
        while (p < end && is_digit(*p)) ++p;
      }
      if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        if (q < end && is_digit(*q)) {
          while (q < end && is_digit(*q)) ++q;
          p = q;
        }
      }
      emit(Tok::NUMBER, start, p, start_line);
      return true;
    }
    if (c == '"') {
      ++p;
      while (p < end && *p != '"' && *p != '\n') {
        if (*p == '\\' && p + 1 < end && p[1] != '\n') ++p;
        ++p;
      }
      if (p >= end || *p != '"')
        throw LexerError(start_line, "Expected '\"' to close the string, found the end of the line",
                         offset_of(start));
      ++p;
      emit(Tok::STRING_LITERAL, start, p, start_line);
      return true;
    }
    auto two = [&](char a, char b) { return c == a && p + 1 < end && p[1] == b; };
    Tok kind = Tok::Unknown;
    size_t len = 1;
    if (c == '.') {
      if (p + 2 < end && p[1] == '.' && p[2] == '.') {
        kind = Tok::ELLIPSIS;
        len = 3;
      } else if (p + 1 < end && p[1] == '.') {
        kind = Tok::DOTDOT;
        len = 2;
      } else {
        kind = Tok::DOT;
      }
    } else if (two('<', '=')) {
      kind = Tok::LE, len = 2;
    } else if (two('>', '=')) {
      kind = Tok::GE, len = 2;
    } else if (two('=', '=')) {
      kind = Tok::EQ, len = 2;
    } else if (two('!', '=')) {
      kind = Tok::NEQ, len = 2;
    } else if (two('&', '&')) {
      kind = Tok::AND, len = 2;
    } else if (two('|', '|')) {
      kind = Tok::OR, len = 2;
    } else {
      switch (c) {
        case ';':
          kind = Tok::SEMI;
          break;
        case ',':
          kind = Tok::COMMA;
          break;
        case ':':
          kind = Tok::COLON;
          break;
        case '(':
          kind = Tok::LPAREN;
          break;
        case ')':
          kind = Tok::RPAREN;
          break;
        case '[':
          kind = Tok::LBRACKET;
          break;
        case ']':
          kind = Tok::RBRACKET;
          break;
        case '{':
          kind = Tok::LBRACE;
          break;
        case '}':
          kind = Tok::RBRACE;
          break;
        case '=':
          kind = Tok::ASSIGN;
          break;
        case '+':
          kind = Tok::PLUS;
          break;
        case '-':
          kind = ends_operand(last_) ? Tok::MINUS : Tok::UMINUS;
          break;
        case '*':
          kind = Tok::TIMES;
          break;
        case '/':
          kind = Tok::DIVIDE;
          break;
        case '<':
          kind = Tok::LT;
          break;
        case '>':
          kind = Tok::GT;
          break;
        case '!':
          kind = Tok::NOT;
          break;
        default:
          break;
      }
    }
    if (kind == Tok::Unknown) {
      std::string ch = shown_char(p, end);
      std::string hint = c == '&'   ? "'&&'"
                         : c == '|' ? "'||'"
                                    : "a name, number, string or operator";
      throw LexerError(line, "Expected " + hint + ", found unexpected character '" + ch + "'",
                       offset_of(p));
    }
    p += len;
    emit(kind, start, p, start_line);
    return true;
  }
  return false;
}

}  // namespace velda::core
