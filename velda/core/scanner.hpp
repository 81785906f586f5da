#pragma once
// The scanner shared by the model lexer and the data lexer: the two differ only in their
// keywords.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velda/core/velda_core.hpp"

namespace velda::core {

enum class ScanMode { Model, Data };

// Gives the tokens of a text one at a time, comments included. The text must outlive it.
class Scanner {
 public:
  Scanner(const std::string& code, ScanMode mode);
  // Fills `t` with the next token; false at the end of the text. Throws LexerError.
  bool next(Token& t);

 private:
  // Each reads one kind of token from `p_` onwards and leaves `p_` just past it.
  void skip_space();
  Tok comment();
  Tok word();
  std::optional<Tok> subject_to();
  Tok number();
  Tok string_literal();
  Tok operator_token();
  // Fills `t` with the token from `start` to `p_` and advances the Tk offset past it.
  void emit(Token& t, Tok kind, const char* start, int start_line);
  // The Tk offset of a place at or after `counted_`, for an error there.
  long offset_of(const char* at) const;

  ScanMode mode_;
  const char* end_;
  const char* p_;
  const char* counted_;  // `tk_` is the Tk offset of `counted_`
  long tk_ = 0;
  int line_ = 1;
  Tok last_ = Tok::Unknown;
};

// Splits `code` into tokens, comments included. Throws LexerError.
std::vector<Token> scan(const std::string& code, ScanMode mode);

// The text of a string literal token: quotes removed, \n \t \" \\ resolved.
std::string unquote(std::string_view literal);

// The value of a NUMBER token, read from the token alone (the text after it is not looked
// at); a value beyond the range of a double is infinite, as strtod gives it.
double number_value(std::string_view text);
// Whether a NUMBER token is written as a whole number: no '.', no exponent.
inline bool written_as_int(std::string_view text) {
  return text.find_first_of(".eE") == std::string_view::npos;
}

// Width of a UTF-8 byte range in Tk units: one per character, two for a character outside
// the Basic Multilingual Plane.
long tk_units(const char* begin, const char* end);

}  // namespace velda::core
