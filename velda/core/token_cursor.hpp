#pragma once
// Walks a token list for the parsers: skips comments, looks ahead, and builds the
// "Expected ..., found ..." messages of parse errors.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "velda/core/scanner.hpp"
#include "velda/core/velda_core.hpp"

namespace velda::core {

// How a message names a kind: "';'" for SEMI, "a name" for NAME.
std::string describe_kind(Tok kind);
// How a message names the token found: 'dvar', or "the end of the text" for none.
std::string describe_found(const Token* t, Tok kind);
// Throws ParseError("Expected <what> <context>, found <found>") at `line` and `offset`.
[[noreturn]] void throw_expected(int line, std::optional<long> offset, const std::string& what,
                                 const std::string& context, const std::string& found);
// The Tk offset just after a token.
long end_offset(const Token& t);

class TokenCursor {
 public:
  explicit TokenCursor(const std::vector<Token>& tokens);

  Tok peek(size_t ahead = 0) const {
    size_t i = pos_;
    for (; ahead > 0 && i < kinds_.size(); --ahead) i = skip(i + 1);
    return i < kinds_.size() ? kinds_[i] : Tok::Unknown;
  }
  bool at_end() const { return pos_ >= kinds_.size(); }
  const Token& token() const { return toks_[pos_]; }
  // Line of the current token, or of the last one at the end of the text.
  int line() const { return pos_ < kinds_.size() ? toks_[pos_].lineno : last_line_; }
  bool accept(Tok kind) {
    if (at_end() || kinds_[pos_] != kind) return false;
    pos_ = skip(pos_ + 1);
    return true;
  }
  const Token& next() {
    const Token& t = toks_[pos_];
    pos_ = skip(pos_ + 1);
    return t;
  }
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
  // Fails with `message` at the current token.
  [[noreturn]] void fail_here(const std::string& message) const {
    throw ParseError(line(), message, offset());
  }
  // The current token as a message shows it: 'dvar', or "the end of the text".
  std::string found() const { return describe_found(at_end() ? nullptr : &toks_[pos_], peek()); }
  // Tk offset of the current token, or of the end of the last one at the end of the text.
  std::optional<long> offset() const {
    if (pos_ < kinds_.size()) return toks_[pos_].index;
    if (last_ < kinds_.size()) return end_offset(toks_[last_]);
    return std::nullopt;
  }

 private:
  // The first position from `i` on that does not hold a comment.
  size_t skip(size_t i) const {
    while (i < kinds_.size() && kinds_[i] == Tok::COMMENT) ++i;
    return i;
  }

  const std::vector<Token>& toks_;
  std::vector<Tok> kinds_;
  size_t pos_ = 0;
  int last_line_ = 1;
  size_t last_ = static_cast<size_t>(-1);  // the last token that is not a comment
};

// The same walk as TokenCursor, reading the tokens straight from the text as it goes, so
// that a large data file is never held as a token list. Looks at most two tokens ahead.
class StreamCursor {
 public:
  StreamCursor(const std::string& code, ScanMode mode) : scanner_(code, mode) { fill(2); }

  Tok peek(size_t ahead = 0) const {
    return ahead < count_ ? buf_[(head_ + ahead) % 3].kind : Tok::Unknown;
  }
  bool at_end() const { return count_ == 0; }
  const Token& token() const { return buf_[head_]; }
  int line() const { return count_ ? buf_[head_].lineno : last_line_; }
  bool accept(Tok kind) {
    if (count_ == 0 || buf_[head_].kind != kind) return false;
    next();
    return true;
  }
  // The token stays valid until the cursor looks two tokens further.
  const Token& next() {
    const Token& t = buf_[head_];
    last_line_ = t.lineno;
    last_ = &t;
    head_ = (head_ + 1) % 3;
    --count_;
    fill(2);
    return t;
  }
  const Token& expect(Tok kind, const char* context) {
    if (peek() != kind || at_end()) fail(describe_kind(kind), context);
    return next();
  }
  template <class F>
  const Token& expect(Tok kind, F&& context) {
    if (peek() != kind || at_end()) fail(describe_kind(kind), context());
    return next();
  }
  [[noreturn]] void fail(const std::string& what, const std::string& context) const {
    throw_expected(line(), offset(), what, context, found());
  }
  [[noreturn]] void fail_here(const std::string& message) const {
    throw ParseError(line(), message, offset());
  }
  std::string found() const { return describe_found(count_ ? &buf_[head_] : nullptr, peek()); }
  // At the end of the text the last token taken still sits in the buffer: `fill` writes
  // only to the two slots after it.
  std::optional<long> offset() const {
    if (count_) return buf_[head_].index;
    if (last_) return end_offset(*last_);
    return std::nullopt;
  }

 private:
  void fill(size_t n) {
    while (count_ < n && !done_) {
      Token& t = buf_[(head_ + count_) % 3];
      if (!scanner_.next(t)) {
        done_ = true;
      } else if (t.kind != Tok::COMMENT) {
        ++count_;
      }
    }
  }

  Scanner scanner_;
  Token buf_[3];
  size_t head_ = 0;
  size_t count_ = 0;
  bool done_ = false;
  int last_line_ = 1;
  const Token* last_ = nullptr;  // the last token taken
};

// How deep the parsers nest (expressions, 'forall' blocks, data values), bounded so that deep
// input fails with a message instead of exhausting the stack.
inline constexpr int kMaxDepth = 200;

// One level of nesting for the length of a scope: fails with `message` at the current token
// past kMaxDepth, and gives the level back when the scope ends.
class DepthGuard {
 public:
  template <class Cursor>
  DepthGuard(int& depth, const Cursor& in, const char* message) : depth_(depth) {
    if (depth_ >= kMaxDepth) in.fail_here(message);
    ++depth_;
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace velda::core
