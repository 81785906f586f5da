/*
 * Parses model texts through the lexer and parser together and checks the outcomes: every
 * construct of the language is accepted, and each malformed text fails with a ParseError that
 * names its line and whose message has a fixed start. The tree keeps its declarations, objective
 * and constraints with their lines. Nesting past a limit ends in the parser's own error, and every
 * example model parses.
 */
#include <gtest/gtest.h>

#include "core_test_util.hpp"
#include "velda/core/ast.hpp"
#include "velda/core/velda_core.hpp"

using namespace velda::core;

namespace {

// Lexes and parses in one step, the way a whole model text is read; the tree comes back, and any
// error is thrown to the caller.
std::shared_ptr<ModelAst> parse_model(const std::string& code) {
  return RIRParser().parse(RIRLexer().tokenize(code));
}

}  // namespace

TEST(RIRParser, AcceptsEveryConstruct) {
  // The list covers edge cases as well as plain forms: the empty text, a trailing comma in a set,
  // a `;` after a tuple or after the constraint block, bounds on both sides of a constraint, and a
  // declaration placed after the constraints.
  const std::vector<std::string> valid = {
      "",
      "// only a comment",
      "int n = 5;",
      "float f = ...;",
      "boolean b = true;",
      "string s = \"hello\";",
      "param int n = 3;",
      "range R = 1..n;",
      "range R = ...;",
      "{int} S = ...;",
      "{string} Cities = {\"a\", \"b\"};",
      "{int} S = {1, 2, 3,};",
      "set S = ...;",
      "float cost[Plants][Markets] = ...;",
      "int cap[1..n] = ...;",
      "float grid[1..3, 1..4] = ...;",
      "int v[1..3] = [4, 5, 6];",
      "tuple Arc { string from; string to; float cost; }",
      "tuple Arc { string from; string to; float cost; };\n{Arc} Arcs = ...;",
      "float total = sum(i in I) demand[i];",
      "float t = sum(i in I, j in 1..n : i != j && (j <= 3 || !(i in S))) c[i][j] * 2;",
      "dvar float x;",
      "dvar float+ y[I];",
      "dvar int z[I][J] in 0..10;",
      "dvar int+ n;",
      "dvar boolean open[Plants];",
      "dvar float w in -5..lim * 2;",
      "minimize x;",
      "maximize 3 * x - -2 * (y + z) / 4;",
      "minimize sum(a in Arcs) a.cost * flow[a];",
      "subject to { }",
      "subject to { x <= 4; }",
      "subject to { cap: x + y >= 2; }",
      "subject to { 1 <= x + y <= 3; }",
      "subject to { 3 >= x >= 1; }",
      "subject to { forall(i in I) c: x[i] == 1; }",
      "subject to { forall(i in I, j in J : i < j) { a: x[i] <= y[j]; forall(k in K) x[k] >= 0; } "
      "};",
      "subject to { forall(a in Arcs : a.from == \"s\") flow[a] <= a.cap; }",
      "subject to { x[i, j] <= 1; }",
      "minimize x;\nsubject to { x >= 1; }\nint late = 2;",
  };
  // Each failure is recorded with its text and the loop goes on, so one run reports every
  // construct that no longer parses.
  for (const auto& code : valid) {
    try {
      parse_model(code);
    } catch (const base::Error& e) {
      ADD_FAILURE() << code << "\n  -> " << e.kind() << ": " << e.what();
    }
  }
}

TEST(RIRParser, RejectsInvalidModelsWithLineAndMessage) {
  struct Case {
    std::string code;
    int line;
    std::string start;
  };
  const std::vector<Case> invalid = {
      {"float cost[1..3] = ...\ndvar float x;", 2,
       "Expected ';' after declaration of 'cost', found 'dvar'"},
      {"int n = 3;\nint = 4;", 2, "Expected a name as the name of the parameter, found '='"},
      {"dvar real x;", 1,
       "Expected a variable type (float, float+, int, int+ or boolean) after 'dvar', found 'real'"},
      {"dvar float x in 5;", 1, "Expected '..' in the bounds of 'x', found ';'"},
      {"range R = 5;", 1, "Expected '..' in the range 'R', found ';'"},
      {"minimize x\nsubject to { }", 2, "Expected ';' after the objective, found 'subject to'"},
      {"minimize x;\nmaximize y;", 2, "Expected one objective, found a second one"},
      {"subject to {\n  x + y;\n}", 2, "Expected a constraint with '<=', '>=' or '=='"},
      {"subject to {\n  x < y;\n}", 2, "Expected a constraint with '<=', '>=' or '=='"},
      {"subject to {\n  1 <= x >= 3;\n}", 2, "Expected a constraint with '<=', '>=' or '=='"},
      {"subject to {\n  x <= 1;\n", 2,
       "Expected '}' to close 'subject to', found the end of the text"},
      {"subject to { forall(i I) x <= 1; }", 1, "Expected 'in' after the index 'i', found 'I'"},
      {"subject to { forall(i in I x[i] <= 1; }", 1,
       "Expected ',', ':' or ')' in the indices of 'forall', found 'x'"},
      {"float t = sum(i in I : i > 1 c[i];", 1, "Expected ')' in the indices of 'sum', found 'c'"},
      {"tuple T { real a; }", 1,
       "Expected a field type (int, float, string or boolean) or '}' in the tuple 'T', found "
       "'real'"},
      {"int v[1..3] = [1, 2;", 1, "Expected ']' or ',' in the list, found ';'"},
      {"x = 3;", 1, "Expected a declaration, 'minimize', 'maximize' or 'subject to', found 'x'"},
      {"minimize (x + 1;", 1, "Expected ')' to close '(', found ';'"},
      {"minimize 3 * ;", 1, "Expected an expression, found ';'"},
      {"minimize x[1;", 1, "Expected ']' after the index of 'x', found ';'"},
      {"minimize a.;", 1, "Expected a name after '.', found ';'"},
      {"subject to { }\nsubject to { }", 2, "Expected one 'subject to' block"},
      {"{int S = ...;", 1, "Expected '}' after the element type 'int', found 'S'"},
      {"int n = 3;\nminimize", 2, "Expected an expression, found the end of the text"},
  };
  for (const auto& c : invalid) {
    try {
      parse_model(c.code);
      // Reached only if the text parsed; anything thrown other than a ParseError leaves the loop
      // and fails the test as an uncaught exception.
      ADD_FAILURE() << "no error for " << c.code;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.lineno, c.line) << c.code;
      // rfind from position 0 can only match at the start of the message, so this is a prefix test
      // and text added after `c.start` keeps the case passing.
      EXPECT_EQ(std::string(e.what()).rfind(c.start, 0), 0u) << c.code << "\n  -> " << e.what();
      EXPECT_EQ(e.kind(), "ParseError");
    }
  }
}

TEST(RIRParser, KeepsStructureAndLines) {
  auto m = parse_model(
      "int n = ...;\n"
      "dvar int z[1..n][1..n] in 0..10;\n"
      "maximize sum(i in 1..n) z[i][i] + 1;\n"
      "subject to {\n"
      "  forall(i in 1..n : i > 1) {\n"
      "    row: 2 <= z[i][1] <= 5;\n"
      "  }\n"
      "}\n");
  ASSERT_EQ(m->decls.size(), 2u);
  // `= ...` leaves the value to the data, and that is what marks the declaration external.
  EXPECT_TRUE(m->decls[0].external);
  EXPECT_EQ(m->decls[1].kind, DeclKind::Dvar);
  EXPECT_EQ(m->decls[1].line, 2);
  EXPECT_EQ(m->decls[1].dims.size(), 2u);
  ASSERT_TRUE(m->decls[1].value);
  EXPECT_TRUE(m->objective.maximize);
  // the sum takes the product-level term only: (sum z[i][i]) + 1
  EXPECT_EQ(m->objective.expr->kind, ExprKind::Binary);
  EXPECT_EQ(m->objective.expr->args[0]->kind, ExprKind::Sum);
  ASSERT_EQ(m->constraints.size(), 1u);
  const Constraint& f = m->constraints[0];
  EXPECT_EQ(f.kind, Constraint::Forall);
  EXPECT_EQ(f.line, 5);
  ASSERT_TRUE(f.scope->cond);
  ASSERT_EQ(f.body.size(), 1u);
  EXPECT_EQ(f.body[0].label, "row");
  EXPECT_EQ(f.body[0].line, 6);
  // The two-sided `2 <= z[i][1] <= 5` keeps both operators in one constraint rather than splitting
  // into two.
  EXPECT_EQ(f.body[0].expr->ops.size(), 2u);
}

TEST(RIRParser, FailsCleanlyOnDeepNesting) {
  // With 5000 parentheses or 5000 unary minuses, the parser must stop with its own ParseError
  // rather than fail some other way.
  std::string code = "minimize " + std::string(5000, '(') + "x" + std::string(5000, ')') + ";";
  EXPECT_THROW(parse_model(code), ParseError);
  std::string negs = "minimize " + std::string(5000, '-') + "x;";
  EXPECT_THROW(parse_model(negs), ParseError);
}

TEST(RIRParser, BoundsForallNestingAndGivesTheLevelBack) {
  auto nested = [](int n) {
    std::string code = "dvar float x;\nsubject to {\n";
    // A `forall` without braces takes the next `forall` as its body, so n of them nest n deep.
    for (int i = 0; i < n; ++i) code += "forall(i" + std::to_string(i) + " in 1..1) ";
    return code + "x >= 0;\n}\n";
  };
  try {
    parse_model(nested(5000));
    FAIL() << "5000 nested 'forall' parsed";
  } catch (const ParseError& e) {
    // find returning 0 requires the message to begin with this sentence, which names the limit of
    // 200.
    EXPECT_EQ(
        std::string(e.what()).find("Expected fewer nested 'forall', found more than 200 levels"),
        0u)
        << e.what();
  }
  // Levels are given back as each block closes, so many shallow blocks in a row parse.
  std::string many = "dvar float x;\nsubject to {\n";
  // 500 blocks of two levels each add up to 1000 levels, far past 200, so this parses only if each
  // closed block gives its levels back.
  for (int i = 0; i < 500; ++i) many += "forall(i in 1..1) { forall(j in 1..1) x >= 0; }\n";
  EXPECT_NO_THROW(parse_model(many + "}\n"));
  EXPECT_NO_THROW(parse_model(nested(150)));
}

TEST(RIRParser, ParsesEveryExample) {
  // ASSERT stops the test at the first example that fails to parse; the two checks after it only
  // report.
  for (const auto& name : core_test::example_names()) {
    std::string code = core_test::read_file(core_test::examples_dir() + "/" + name + ".mod");
    std::shared_ptr<ModelAst> m;
    ASSERT_NO_THROW(m = parse_model(code)) << name;
    EXPECT_TRUE(m->objective.present) << name;
    EXPECT_FALSE(m->constraints.empty()) << name;
  }
}
