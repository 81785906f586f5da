/*
 * Builds a ModelAst from a token list by recursive descent. The statement methods parse
 * declarations, the objective and constraints into the model they are given. The expression
 * methods are declared one per precedence level, from or_expr down to primary. Every method reads
 * from the one shared cursor, so tokens are consumed in call order.
 */
#pragma once
// The recursive-descent parser of RIR models; RIRParser::parse runs it.
#include <string>
#include <vector>

#include "velda/core/ast.hpp"
#include "velda/core/token_cursor.hpp"

namespace velda::core {

class ModelParser {
 public:
  // The AST starts empty here, before any parsing.
  explicit ModelParser(const std::vector<Token>& tokens)
      : in_(tokens), ast_(std::make_shared<ModelAst>()) {}
  std::shared_ptr<ModelAst> parse();

 private:
  // statements (model_parser.cpp)
  void declaration(ModelAst& m);
  void tuple_decl(ModelAst& m);
  void dvar_decl(ModelAst& m);
  void range_decl(ModelAst& m);
  void param_decl(ModelAst& m, bool is_set, std::string type, int line);
  void dims(Decl& d);
  void objective(ModelAst& m);
  void subject_to(ModelAst& m);
  Constraint constraint();
  std::string decl_context(const std::string& name) const;

  // expressions (expr_parser.cpp)
 public:
  // Public, so a lone expression can be parsed outside a statement.
  ExprPtr expr();

 private:
  ExprPtr or_expr();
  ExprPtr and_expr();
  ExprPtr not_expr();
  ExprPtr comparison();
  ExprPtr range_expr();
  ExprPtr additive();
  ExprPtr multiplicative();
  ExprPtr unary();
  ExprPtr postfix();
  ExprPtr primary();
  ExprPtr collection(Tok close, ExprKind kind);
  ExprPtr node(ExprKind kind, int line);
  ExprPtr binary(Op op, ExprPtr a, ExprPtr b);
  std::unique_ptr<Scope> scope(const std::string& what);

  TokenCursor in_;
  std::shared_ptr<ModelAst> ast_;
  int depth_ = 0;  // nesting, bounded so that deep input fails cleanly
};

}  // namespace velda::core
