/*
 * Builds TokenCursor's table of kinds and the pieces that every parse error message is made from:
 * how a found token and an expected kind are named, and where the error points. TokenCursor and
 * StreamCursor both end in throw_expected, which joins what was expected, its context and what was
 * found into one ParseError.
 */
#include "velda/core/token_cursor.hpp"

namespace velda::core {

TokenCursor::TokenCursor(const std::vector<Token>& tokens) : toks_(tokens) {
  kinds_.resize(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    // Tokens whose kind was left Unknown get it here from their type name, so afterwards peek and
    // accept compare kinds only.
    kinds_[i] = t.kind != Tok::Unknown ? t.kind : tok_from_name(t.type);
    if (kinds_[i] != Tok::COMMENT) {
      last_line_ = t.lineno;
      last_ = i;
    }
  }
  // The cursor starts on the first token that is not a comment. last_ and last_line_ now name the
  // last such token, which errors at the end of the text point to.
  pos_ = skip(0);
}

std::string describe_found(const Token* t, Tok kind) {
  if (!t) return "the end of the text";
  std::string v(kind == Tok::SUBJECT_TO ? std::string_view("subject to") : t->value);
  // Long values are cut to 37 characters plus "...", 40 characters in all.
  if (v.size() > 40) v = v.substr(0, 37) + "...";
  return "'" + v + "'";
}

void throw_expected(int line, std::optional<long> offset, const std::string& what,
                    const std::string& context, const std::string& found) {
  std::string msg = "Expected " + what;
  if (!context.empty()) msg += " " + context;
  throw ParseError(line, msg + ", found " + found, offset);
}

long end_offset(const Token& t) {
  return t.index + tk_units(t.value.data(), t.value.data() + t.value.size());
}

void TokenCursor::fail(const std::string& what, const std::string& context) const {
  throw_expected(line(), offset(), what, context, found());
}

std::string describe_kind(Tok kind) {
  switch (kind) {
    case Tok::NAME:
      return "a name";
    case Tok::NUMBER:
      return "a number";
    case Tok::STRING_LITERAL:
      return "a string";
    case Tok::SEMI:
      return "';'";
    case Tok::COMMA:
      return "','";
    case Tok::COLON:
      return "':'";
    case Tok::LPAREN:
      return "'('";
    case Tok::RPAREN:
      return "')'";
    case Tok::LBRACKET:
      return "'['";
    case Tok::RBRACKET:
      return "']'";
    case Tok::LBRACE:
      return "'{'";
    case Tok::RBRACE:
      return "'}'";
    case Tok::ASSIGN:
      return "'='";
    case Tok::IN:
      return "'in'";
    case Tok::DOTDOT:
      return "'..'";
    case Tok::GT:
      return "'>'";
    default:
      return std::string("'") + tok_name(kind) + "'";
  }
}

}  // namespace velda::core
