#pragma once
// Walks a token list for the parsers: skips comments, looks ahead, and builds the
// "Expected ..., found ..." messages of parse errors.
#include <string>
#include <utility>
#include <vector>

#include "velda/core/velda_core.hpp"

namespace velda::core {

// How a message names a kind: "';'" for SEMI, "a name" for NAME.
std::string describe_kind(Tok kind);

class TokenCursor {
 public:
  explicit TokenCursor(const std::vector<Token>& tokens);

  Tok peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < kinds_.size() ? kinds_[i] : Tok::Unknown;
  }
  bool at_end() const { return pos_ >= kinds_.size(); }
  const Token& token() const { return *toks_[pos_]; }
  // Line of the current token, or of the last one at the end of the text.
  int line() const {
    if (pos_ < toks_.size()) return toks_[pos_]->lineno;
    return toks_.empty() ? 1 : toks_.back()->lineno;
  }
  bool accept(Tok kind) {
    if (peek() != kind || at_end()) return false;
    ++pos_;
    return true;
  }
  const Token& next() { return *toks_[pos_++]; }
  // Takes a token of `kind` or fails with "Expected <kind> <context>, found <token>".
  const Token& expect(Tok kind, const char* context) {
    if (at_end() || peek() != kind) fail(describe_kind(kind), context);
    return next();
  }
  // The same with a context made only when it is needed.
  template <class F>
  const Token& expect(Tok kind, F&& context) {
    if (at_end() || peek() != kind) fail(describe_kind(kind), context());
    return next();
  }
  // Fails with "Expected <what> <context>, found <token>".
  [[noreturn]] void fail(const std::string& what, const std::string& context) const;
  // The current token as a message shows it: 'dvar', or "the end of the text".
  std::string found() const;

 private:
  std::vector<const Token*> toks_;
  std::vector<Tok> kinds_;
  size_t pos_ = 0;
};

}  // namespace velda::core
