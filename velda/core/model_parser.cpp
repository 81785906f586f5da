// Statements of the model language: declarations, the objective and `subject to`.
#include "velda/core/model_parser.hpp"

namespace velda::core {
namespace {

// FLOAT_POS and INT_POS are left out; dvar_decl checks for those itself.
bool scalar_type(Tok k) {
  return k == Tok::INT || k == Tok::FLOAT || k == Tok::BOOLEAN || k == Tok::STRING;
}

}  // namespace

// model := (declaration | objective | subject_to)*, with one objective and one subject_to
std::shared_ptr<ModelAst> ModelParser::parse() {
  // The shared AST is filled in place, and the same pointer is returned.
  auto m = ast_;
  bool seen_constraints = false;
  while (!in_.at_end()) {
    switch (in_.peek()) {
      case Tok::MINIMIZE:
      case Tok::MAXIMIZE:
        // `present` is set by objective(), so a second minimize or maximize is reported with the
        // first one's line.
        if (m->objective.present)
          in_.fail_here("Expected one objective, found a second one ('" +
                        std::string(in_.token().value) + "'; the first is on line " +
                        std::to_string(m->objective.line) + ")");
        objective(*m);
        break;
      case Tok::SUBJECT_TO:
        // A local flag stands for the AST here, since subject_to() leaves no mark of its own.
        if (seen_constraints)
          in_.fail_here("Expected one 'subject to' block, found a second 'subject to'");
        seen_constraints = true;
        subject_to(*m);
        break;
      default:
        // Any other token goes to declaration(), which reports a statement it cannot start.
        declaration(*m);
    }
  }
  return m;
}

std::string ModelParser::decl_context(const std::string& name) const {
  return "after declaration of '" + name + "'";
}

// declaration := "param"? (dvar_decl | tuple_decl | range_decl | "set" param_decl
//                | "{" type "}" param_decl | type param_decl)
void ModelParser::declaration(ModelAst& m) {
  // The line is taken before the optional 'param', so a declaration is placed where its first
  // token is.
  int line = in_.line();
  in_.accept(Tok::PARAM);
  Tok k = in_.peek();
  if (in_.at_end()) in_.fail("a declaration", "after 'param'");
  switch (k) {
    case Tok::DVAR:
      return dvar_decl(m);
    case Tok::TUPLE:
      return tuple_decl(m);
    case Tok::RANGE:
      return range_decl(m);
    case Tok::SET:
      in_.next();
      // A plain 'set' gets an empty element type.
      return param_decl(m, true, "", line);
    case Tok::LBRACE: {
      in_.next();
      std::string type;
      // A NAME is accepted as an element type, so a tuple name can stand there.
      if (scalar_type(in_.peek()) || in_.peek() == Tok::NAME)
        type = in_.next().value;
      else
        in_.fail("an element type (int, float, string or a tuple name)", "after '{'");
      in_.expect(Tok::RBRACE, [&] { return std::string("after the element type '" + type + "'"); });
      return param_decl(m, true, type, line);
    }
    default:
      // Only the four scalar types begin a parameter; anything else falls through to the failure.
      if (scalar_type(k)) {
        std::string type(in_.next().value);
        return param_decl(m, false, type, line);
      }
      in_.fail("a declaration, 'minimize', 'maximize' or 'subject to'", "");
  }
}

// dims := ("[" range_expr ("," range_expr)* "]")*
void ModelParser::dims(Decl& d) {
  // Ranges from every bracket group are appended to one flat list, so [A][B] and [A,B] give the
  // same dims.
  while (in_.accept(Tok::LBRACKET)) {
    d.dims.push_back(range_expr());
    while (in_.accept(Tok::COMMA)) d.dims.push_back(range_expr());
    in_.expect(Tok::RBRACKET,
               [&] { return std::string("after an index set of '" + d.name + "'"); });
  }
}

// param_decl := NAME dims "=" (expr | "...") ";"
void ModelParser::param_decl(ModelAst& m, bool is_set, std::string type, int line) {
  Decl d;
  d.kind = DeclKind::Param;
  d.line = line;
  d.type = std::move(type);
  d.is_set = is_set;
  d.name = in_.expect(Tok::NAME, is_set ? "as the name of the set" : "as the name of the parameter")
               .value;
  dims(d);
  in_.expect(Tok::ASSIGN, [&] { return std::string("after the name '" + d.name + "'"); });
  // '...' leaves `value` unset and marks the declaration as given by the data.
  if (in_.accept(Tok::ELLIPSIS)) {
    d.external = true;
  } else {
    d.value = expr();
  }
  in_.expect(Tok::SEMI, [&] { return decl_context(d.name); });
  m.decls.push_back(std::move(d));
}

// range_decl := "range" NAME "=" (range_expr | "...") ";"
void ModelParser::range_decl(ModelAst& m) {
  Decl d;
  d.kind = DeclKind::Range;
  // next() consumes 'range' and supplies the declaration's line.
  d.line = in_.next().lineno;
  d.type = "int";
  d.name = in_.expect(Tok::NAME, "as the name of the range").value;
  in_.expect(Tok::ASSIGN, [&] { return std::string("after the name '" + d.name + "'"); });
  if (in_.accept(Tok::ELLIPSIS)) {
    d.external = true;
  } else {
    d.value = range_expr();
    // range_expr can return something that is not a range, so the kind is checked here.
    if (d.value->kind != ExprKind::Range)
      in_.fail_here("Expected '..' in the range '" + d.name + "', found " + in_.found());
  }
  in_.expect(Tok::SEMI, [&] { return decl_context(d.name); });
  m.decls.push_back(std::move(d));
}

// tuple_decl := "tuple" NAME "{" (type NAME ";")* "}" ";"?
void ModelParser::tuple_decl(ModelAst& m) {
  Decl d;
  d.kind = DeclKind::Tuple;
  d.line = in_.next().lineno;
  d.name = in_.expect(Tok::NAME, "as the name of the tuple").value;
  in_.expect(Tok::LBRACE, [&] { return std::string("after the tuple name '" + d.name + "'"); });
  while (!in_.accept(Tok::RBRACE)) {
    TupleField f;
    f.line = in_.line();
    // The at_end test rejects a tuple left open at the end of input.
    if (!scalar_type(in_.peek()) || in_.at_end())
      in_.fail("a field type (int, float, string or boolean) or '}'",
               "in the tuple '" + d.name + "'");
    f.type = in_.next().value;
    f.name =
        in_.expect(Tok::NAME,
                   [&] { return std::string("as a field name of the tuple '" + d.name + "'"); })
            .value;
    in_.expect(Tok::SEMI, [&] { return std::string("after the field '" + f.name + "'"); });
    d.fields.push_back(std::move(f));
  }
  // The semicolon after '}' is optional.
  in_.accept(Tok::SEMI);
  m.decls.push_back(std::move(d));
}

// dvar_decl := "dvar" ("float" | "float+" | "int" | "int+" | "boolean") NAME dims
//              ("in" range_expr)? ";"
void ModelParser::dvar_decl(ModelAst& m) {
  Decl d;
  d.kind = DeclKind::Dvar;
  d.line = in_.next().lineno;
  Tok k = in_.peek();
  if (in_.at_end() || !(k == Tok::FLOAT || k == Tok::FLOAT_POS || k == Tok::INT ||
                        k == Tok::INT_POS || k == Tok::BOOLEAN))
    in_.fail("a variable type (float, float+, int, int+ or boolean)", "after 'dvar'");
  d.type = in_.next().value;
  d.name = in_.expect(Tok::NAME, "as the name of the variable").value;
  dims(d);
  if (in_.accept(Tok::IN)) {
    d.value = range_expr();
    // Bounds given with 'in' must be a range such as 0..10.
    if (d.value->kind != ExprKind::Range) in_.fail("'..' in the bounds", "of '" + d.name + "'");
  }
  in_.expect(Tok::SEMI, [&] { return decl_context(d.name); });
  m.decls.push_back(std::move(d));
}

// objective := ("minimize" | "maximize") expr ";"
void ModelParser::objective(ModelAst& m) {
  const Token& t = in_.next();
  m.objective.present = true;
  // The count of declarations parsed so far is stored with the objective.
  m.objective.decls_before = m.decls.size();
  // Maximizing is taken from either the token's kind or its type text.
  m.objective.maximize = t.kind == Tok::MAXIMIZE || t.type == "MAXIMIZE";
  m.objective.line = t.lineno;
  m.objective.expr = expr();
  in_.expect(Tok::SEMI, "after the objective");
}

// subject_to := "subject to" "{" constraint* "}" ";"?
void ModelParser::subject_to(ModelAst& m) {
  in_.next();
  // As for the objective, the count of declarations before the block is stored.
  m.constraints_decls_before = m.decls.size();
  in_.expect(Tok::LBRACE, "after 'subject to'");
  while (!in_.accept(Tok::RBRACE)) {
    // Without this test, an unclosed block would call constraint() at the end of input.
    if (in_.at_end()) in_.fail("'}'", "to close 'subject to'");
    m.constraints.push_back(constraint());
  }
  in_.accept(Tok::SEMI);
}

// constraint := (NAME ":")? ("forall" scope ("{" constraint* "}" | constraint) | expr ";")
Constraint ModelParser::constraint() {
  Constraint c;
  c.line = in_.line();
  // Two-token lookahead: a NAME followed by ':' is a label, while a NAME alone starts an
  // expression.
  if (in_.peek() == Tok::NAME && in_.peek(1) == Tok::COLON) {
    c.label = in_.next().value;
    in_.next();
  }
  if (in_.accept(Tok::FORALL)) {
    c.kind = Constraint::Forall;
    // The guard bounds the recursion of nested forall, 200 levels by its message; it lasts until
    // this branch returns.
    DepthGuard guard(depth_, in_, "Expected fewer nested 'forall', found more than 200 levels");
    c.scope = scope("forall");
    // A forall takes either a braced list of constraints or a single one.
    if (in_.accept(Tok::LBRACE)) {
      while (!in_.accept(Tok::RBRACE)) {
        if (in_.at_end()) in_.fail("'}'", "to close 'forall'");
        c.body.push_back(constraint());
      }
    } else {
      c.body.push_back(constraint());
    }
    return c;
  }
  c.expr = expr();
  const Expr& e = *c.expr;
  // Accepted: one of <=, >=, ==, or two comparisons in the same direction, as in lo <= e <= hi; a
  // <= b >= c and a == b == c are rejected.
  bool ok = e.kind == ExprKind::Compare && (e.ops.size() == 1 || e.ops.size() == 2);
  for (Op op : e.ops) ok = ok && (op == Op::Le || op == Op::Ge || op == Op::Eq);
  if (ok && e.ops.size() == 2)
    ok = (e.ops[0] == Op::Le && e.ops[1] == Op::Le) || (e.ops[0] == Op::Ge && e.ops[1] == Op::Ge);
  if (!ok)
    throw ParseError(e.line,
                     "Expected a constraint with '<=', '>=' or '==' (or 'lo <= expr <= hi'), "
                     "found an expression without one");
  in_.expect(Tok::SEMI, [&] {
    return c.label.empty() ? "after the constraint" : "after the constraint '" + c.label + "'";
  });
  return c;
}

// Each call builds its own ModelParser over `tokens`.
std::shared_ptr<ModelAst> RIRParser::parse(const std::vector<Token>& tokens) {
  return ModelParser(tokens).parse();
}

}  // namespace velda::core
