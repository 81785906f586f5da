#pragma once
// The modelling core as the window and the solver process call it: the RIR lexers and
// parsers, the compiler that writes standalone programs, and solve.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace velda::core {

// Token kinds as the parsers read them; `Token::type` holds the same kind by name.
enum class Tok : unsigned char {
  Unknown,
  // the kinds that the editors colour
  DVAR,
  INT,
  FLOAT,
  INT_POS,
  FLOAT_POS,
  BOOLEAN,
  BOOLEAN_LITERAL,
  RANGE,
  PARAM,
  SET,
  SUBJECT_TO,
  MINIMIZE,
  MAXIMIZE,
  SUM,
  FORALL,
  IN,
  LE,
  GE,
  EQ,
  NEQ,
  NUMBER,
  NAME,
  ELLIPSIS,
  DOTDOT,
  DOT,
  STRING_LITERAL,
  STRING,
  UMINUS,
  TUPLE,
  COMMENT,
  // punctuation and the remaining operators
  SEMI,
  COMMA,
  COLON,
  LPAREN,
  RPAREN,
  LBRACKET,
  RBRACKET,
  LBRACE,
  RBRACE,
  ASSIGN,
  PLUS,
  MINUS,
  TIMES,
  DIVIDE,
  LT,
  GT,
  AND,
  OR,
  NOT,
};

// The name of a kind ("DVAR", "SEMI", ...), and the kind of a name (Unknown when none).
const char* tok_name(Tok kind);
std::string_view tok_name_view(Tok kind);
Tok tok_from_name(std::string_view name);

// One lexer token. `value` is the exact source text, seen in place: the text that was
// tokenized must outlive its tokens. `type` names the kind. `index` is the offset of the
// first character in Tk units (a character outside the Basic Multilingual Plane counts as
// two).
struct Token {
  std::string_view type;
  std::string_view value;
  long index = 0;
  int lineno = 1;
  Tok kind = Tok::Unknown;  // the kind of `type`; Unknown means "look it up by `type`"
};

// A failure about the user's text. The message names what is wrong; the place is kept apart
// in `lineno` (1-based) and `offset` (Tk characters from the start of the text, when known),
// and `shown()` puts them together as "Line N: message".
class SyntaxError : public base::Error {
 public:
  SyntaxError(std::string kind, int lineno, const std::string& message,
              std::optional<long> offset = std::nullopt)
      : base::Error(std::move(kind), message), lineno(lineno), offset(offset) {}
  std::string shown() const override;
  int lineno;
  std::optional<long> offset;
};
class LexerError : public SyntaxError {
 public:
  LexerError(int lineno, const std::string& message, std::optional<long> offset = std::nullopt)
      : SyntaxError("LexerError", lineno, message, offset) {}
};
class ParseError : public SyntaxError {
 public:
  ParseError(int lineno, const std::string& message, std::optional<long> offset = std::nullopt)
      : SyntaxError("ParseError", lineno, message, offset) {}
};

struct ModelAst;  // defined by the parser
struct DataSet;   // defined by the data parser

// The tokens see into `code`, so a temporary text is refused.
class RIRLexer {
 public:
  std::vector<Token> tokenize(const std::string& code);
  std::vector<Token> tokenize(std::string&& code) = delete;
};

class RIRParser {
 public:
  std::shared_ptr<ModelAst> parse(const std::vector<Token>& tokens);
};

class RIRDataLexer {
 public:
  std::vector<Token> tokenize(const std::string& code);
  std::vector<Token> tokenize(std::string&& code) = delete;
};

class RIRDataParser {
 public:
  std::shared_ptr<DataSet> parse(const std::vector<Token>& tokens, RIRDataLexer& lexer);
};

// What compile_model gives back: the parsed model, the standalone program, the data.
struct CompileResult {
  std::shared_ptr<ModelAst> model;
  std::string program;
  std::shared_ptr<DataSet> data;
};

class RIRCompiler {
 public:
  // `data_text` is empty when there is no data; `solver` is "gurobi" or "scipy".
  CompileResult compile_model(const std::string& model_text,
                              const std::optional<std::string>& data_text,
                              const std::string& solver);
};

// Solves the model and data files with the chosen solver; returns the ordered result
// mapping ("status", "objective_value", "solution", "stats", "message"). A model or
// data error throws a base::Error with its kind and message.
nlohmann::ordered_json solve(const std::string& model_path, const std::string& data_path,
                             const std::string& solver);

}  // namespace velda::core
