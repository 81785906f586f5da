// Expressions of the model language, lowest precedence first:
// || , && , ! , comparisons and 'in' , '..' , + - , * / , unary minus , [ ] and . , atoms.
#include "velda/core/model_parser.hpp"

namespace velda::core {
namespace {

// Given to every DepthGuard below, at each point where the grammar recurses into itself: expr, a
// '!', a unary sign and the body of a sum.
constexpr const char* kTooDeep =
    "Expected a simpler expression, found nesting deeper than 200 levels";

// Writes `op` only when it returns true. 'in' is among these, so `i in S` parses at the level of
// `i < n` and chains with it.
bool comparison_op(Tok k, Op& op) {
  switch (k) {
    case Tok::EQ:
      op = Op::Eq;
      return true;
    case Tok::NEQ:
      op = Op::Neq;
      return true;
    case Tok::LT:
      op = Op::Lt;
      return true;
    case Tok::GT:
      op = Op::Gt;
      return true;
    case Tok::LE:
      op = Op::Le;
      return true;
    case Tok::GE:
      op = Op::Ge;
      return true;
    case Tok::IN:
      op = Op::In;
      return true;
    default:
      return false;
  }
}

}  // namespace

// The left operand comes first and gives the node its line; the loops below pass the tree built so
// far as `a`, so `a - b - c` becomes Sub(Sub(a, b), c).
ExprPtr ModelParser::binary(Op op, ExprPtr a, ExprPtr b) {
  auto e = node(ExprKind::Binary, a->line);
  e->op = op;
  e->args.reserve(2);
  e->args.push_back(std::move(a));
  e->args.push_back(std::move(b));
  return e;
}

ExprPtr ModelParser::node(ExprKind kind, int line) {
  Expr& e = *ast_->nodes.make();
  e.kind = kind;
  e.line = line;
  return &e;
}

// Indexed by Op's underlying value, so the names must follow the order of Op's enumerators; an Op
// added or moved without its name here prints another operator's text.
const char* op_text(Op op) {
  static const char* const names[] = {
      "+", "-", "*", "/", "&&", "||", "==", "!=", "<", ">", "<=", ">=", "in"};
  return names[static_cast<int>(op)];
}

// expr := or_expr
ExprPtr ModelParser::expr() {
  // Each nested '(', '[', '{' or scope condition comes back through here, so this guard counts one
  // level for each nesting.
  DepthGuard guard(depth_, in_, kTooDeep);
  return or_expr();
}

// or_expr := and_expr ("||" and_expr)*
ExprPtr ModelParser::or_expr() {
  ExprPtr e = and_expr();
  while (in_.accept(Tok::OR)) e = binary(Op::Or, std::move(e), and_expr());
  return e;
}

// and_expr := not_expr ("&&" not_expr)*
ExprPtr ModelParser::and_expr() {
  ExprPtr e = not_expr();
  while (in_.accept(Tok::AND)) e = binary(Op::And, std::move(e), not_expr());
  return e;
}

// not_expr := "!" not_expr | comparison
ExprPtr ModelParser::not_expr() {
  // The end of input is tested too, so whatever peek reports there is not taken as '!'. Each '!'
  // recurses, so `!!x` is Not(Not(x)).
  if (in_.peek() == Tok::NOT && !in_.at_end()) {
    int line = in_.next().lineno;
    DepthGuard guard(depth_, in_, kTooDeep);
    auto e = node(ExprKind::Not, line);
    e->args.push_back(not_expr());
    return e;
  }
  return comparison();
}

// comparison := range_expr (("==" | "!=" | "<" | ">" | "<=" | ">=" | "in") range_expr)*
ExprPtr ModelParser::comparison() {
  // A chain is one Compare node: `a < b <= c` gives args [a, b, c] and ops [Lt, Le], one more arg
  // than ops. An operand with no operator after it is returned unwrapped.
  ExprPtr first = range_expr();
  Op op;
  if (in_.at_end() || !comparison_op(in_.peek(), op)) return first;
  auto e = node(ExprKind::Compare, first->line);
  e->args.push_back(std::move(first));
  while (!in_.at_end() && comparison_op(in_.peek(), op)) {
    in_.next();
    e->ops.push_back(op);
    e->args.push_back(range_expr());
  }
  return e;
}

// range_expr := additive (".." additive)?
ExprPtr ModelParser::range_expr() {
  // At most one '..': `1..n+1` is Range(1, n+1), since + binds tighter, and a second '..' is left
  // to the caller.
  ExprPtr lo = additive();
  if (!in_.accept(Tok::DOTDOT)) return lo;
  auto e = node(ExprKind::Range, lo->line);
  e->args.push_back(std::move(lo));
  e->args.push_back(additive());
  return e;
}

// additive := multiplicative (("+" | "-") multiplicative)*
ExprPtr ModelParser::additive() {
  ExprPtr e = multiplicative();
  for (;;) {
    if (in_.accept(Tok::PLUS)) {
      e = binary(Op::Add, std::move(e), multiplicative());
    } else if (in_.accept(Tok::MINUS) || in_.accept(Tok::UMINUS)) {
      e = binary(Op::Sub, std::move(e), multiplicative());
    } else {
      return e;
    }
  }
}

// multiplicative := unary (("*" | "/") unary)*
ExprPtr ModelParser::multiplicative() {
  ExprPtr e = unary();
  for (;;) {
    if (in_.accept(Tok::TIMES)) {
      e = binary(Op::Mul, std::move(e), unary());
    } else if (in_.accept(Tok::DIVIDE)) {
      e = binary(Op::Div, std::move(e), unary());
    } else {
      return e;
    }
  }
}

// unary := ("-" | "+") unary | postfix
ExprPtr ModelParser::unary() {
  // A '+' adds no node and returns its operand; a '-' wraps it in Neg at the sign's line, so `--x`
  // is Neg(Neg(x)).
  Tok k = in_.peek();
  if (!in_.at_end() && (k == Tok::UMINUS || k == Tok::MINUS || k == Tok::PLUS)) {
    int line = in_.next().lineno;
    DepthGuard guard(depth_, in_, kTooDeep);
    ExprPtr operand = unary();
    if (k == Tok::PLUS) return operand;
    auto e = node(ExprKind::Neg, line);
    e->args.push_back(std::move(operand));
    return e;
  }
  return postfix();
}

// postfix := primary ("[" expr ("," expr)* "]" | "." NAME)*
ExprPtr ModelParser::postfix() {
  // An index turns a Name node into an Index in place and appends to its args, so `x[i][j]` gives
  // the same node as `x[i, j]`; a '[' after anything else, as in `a.b[i]`, fails.
  ExprPtr e = primary();
  for (;;) {
    if (in_.peek() == Tok::LBRACKET && !in_.at_end()) {
      if (e->kind != ExprKind::Name && e->kind != ExprKind::Index)
        in_.fail("an operator", "after this expression");
      in_.next();
      if (e->kind == ExprKind::Name) e->kind = ExprKind::Index;
      do {
        e->args.push_back(expr());
      } while (in_.accept(Tok::COMMA));
      in_.expect(Tok::RBRACKET,
                 [&] { return std::string("after the index of '" + e->text + "'"); });
    } else if (in_.accept(Tok::DOT)) {
      auto f = node(ExprKind::Field, e->line);
      f->text = in_.expect(Tok::NAME, "after '.'").value;
      f->args.push_back(std::move(e));
      e = std::move(f);
    } else {
      return e;
    }
  }
}

// primary := NUMBER | STRING | BOOLEAN | NAME | "(" expr ")" | "sum" scope multiplicative
//          | "{" items "}" | "[" items "]"
ExprPtr ModelParser::primary() {
  if (in_.at_end()) in_.fail("an expression", "");
  int line = in_.line();
  switch (in_.peek()) {
    case Tok::NUMBER: {
      std::string_view v = in_.next().value;
      auto e = node(ExprKind::Number, line);
      e->number = number_value(v);
      e->is_int = written_as_int(v);
      return e;
    }
    case Tok::STRING_LITERAL: {
      auto e = node(ExprKind::String, line);
      e->text = unquote(in_.next().value);
      return e;
    }
    case Tok::BOOLEAN_LITERAL: {
      auto e = node(ExprKind::Bool, line);
      e->number = in_.next().value == "true" ? 1 : 0;
      return e;
    }
    case Tok::NAME: {
      auto e = node(ExprKind::Name, line);
      e->text = in_.next().value;
      return e;
    }
    // Parentheses add no node: `(a + b)` returns the Add itself, so grouping shows only in the
    // shape of the tree.
    case Tok::LPAREN: {
      in_.next();
      ExprPtr e = expr();
      in_.expect(Tok::RPAREN, "to close '('");
      return e;
    }
    // The body is parsed at the multiplicative level: `sum(i in S) x[i] + 1` adds 1 once after the
    // sum, while `sum(i in S) a[i] * b[i]` sums the products.
    case Tok::SUM: {
      in_.next();
      auto e = node(ExprKind::Sum, line);
      e->scope = scope("sum");
      DepthGuard guard(depth_, in_, kTooDeep);
      e->args.push_back(multiplicative());
      return e;
    }
    case Tok::LBRACE:
      in_.next();
      return collection(Tok::RBRACE, ExprKind::SetLit);
    case Tok::LBRACKET:
      in_.next();
      return collection(Tok::RBRACKET, ExprKind::ListLit);
    default:
      in_.fail("an expression", "");
  }
}

// items := (expr ("," expr)* ","?)? close
ExprPtr ModelParser::collection(Tok close, ExprKind kind) {
  auto e = node(kind, in_.line());
  const char* what = kind == ExprKind::SetLit ? "in the set" : "in the list";
  // `{}` or `[]` gives a node without args; the check in the loop lets one trailing comma close
  // the items, `[1, 2,]`, while `[,]` still fails in expr.
  if (in_.accept(close)) return e;
  do {
    if (in_.peek() == close && !in_.at_end()) break;  // a trailing comma
    e->args.push_back(expr());
  } while (in_.accept(Tok::COMMA));
  in_.expect(close, [&] { return std::string("or ',' ") + what; });
  return e;
}

// scope := "(" NAME "in" range_expr ("," NAME "in" range_expr)* (":" expr)? ")"
std::unique_ptr<Scope> ModelParser::scope(const std::string& what) {
  // Each set is a range_expr, so a comparison there needs parentheses; only the condition after
  // ':' is a full expr.
  in_.expect(Tok::LPAREN, [&] { return std::string("after '" + what + "'"); });
  auto s = std::make_unique<Scope>();
  do {
    Iterator it;
    it.line = in_.line();
    it.var =
        in_.expect(Tok::NAME, [&] { return std::string("as the index of '" + what + "'"); }).value;
    in_.expect(Tok::IN, [&] { return std::string("after the index '" + it.var + "'"); });
    it.set = range_expr();
    s->iters.push_back(std::move(it));
  } while (in_.accept(Tok::COMMA));
  if (in_.accept(Tok::COLON)) s->cond = expr();
  // After a condition only ')' may come, so the message names it alone.
  if (in_.peek() != Tok::RPAREN || in_.at_end())
    in_.fail(s->cond ? "')'" : "',', ':' or ')'", "in the indices of '" + what + "'");
  in_.next();
  return s;
}

}  // namespace velda::core
