/*
 * Checks that models and data which parse but make no sense are rejected with the expected error
 * kind, line and message, and that a well-formed model with its data in every accepted form builds
 * to the expected value. Each case goes through load_instance and build. The `check` helper
 * compares every field the error carries, including the "Line N: " text that shown() builds from
 * the line and the message.
 */
#include <gtest/gtest.h>

#include "core_test_util.hpp"
#include "velda/core/errors.hpp"
#include "velda/core/model_loading.hpp"

using namespace velda::core;

namespace {

// Errors can surface from either step: load_instance reads the model and data, and build evaluates
// it, so errors found only during evaluation, such as a bad index or division by zero, are still
// caught.
void build(const std::string& model, const std::string& data) {
  auto inst = load_instance(model, data);
  inst->build();
}

struct SemanticCase {
  std::string model;
  std::string data;
  std::string kind;
  int line;
  std::string message;
};

// A case passes only if building throws. If build returns, ADD_FAILURE marks it and the loop moves
// on. Only SyntaxError is caught, so every expected kind, SemanticError and DataError alike, must
// reach here as a SyntaxError; any other exception escapes and fails the whole test.
void check(const std::vector<SemanticCase>& cases) {
  for (const auto& c : cases) {
    try {
      build(c.model, c.data);
      ADD_FAILURE() << "no error for\n" << c.model;
    } catch (const SyntaxError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.model;
      EXPECT_EQ(e.lineno, c.line) << c.model;
      EXPECT_EQ(std::string(e.what()), c.message) << c.model;
      // shown() must be exactly the line number and the message joined as "Line N: message", so a
      // change to either format breaks every case at once.
      EXPECT_EQ(e.shown(), "Line " + std::to_string(c.line) + ": " + c.message) << c.model;
    }
  }
}

}  // namespace

TEST(Semantic, RejectsModelsThatDoNotMakeSense) {
  check({
      {"int n = 3;\nfloat n = 2;", "", "SemanticError", 2, "'n' is already declared on line 1"},
      {"dvar float x;\nminimize y;", "", "SemanticError", 2, "'y' is not declared"},
      {"minimize n;\nint n = 3;", "", "SemanticError", 1,
       "'n' is used before its declaration on line 2"},
      {"float c[1..3] = ...;\ndvar float x;\nminimize c[1][2] * x;", "", "SemanticError", 3,
       "'c' needs 1 index, found 2"},
      {"float c[1..3][1..2] = ...;\nminimize c;", "", "SemanticError", 2,
       "'c' needs 2 indices, found none"},
      {"int n = 3;\nminimize n[1];", "", "SemanticError", 2, "'n' is not an array, found an index"},
      {"dvar float x;\ndvar float y;\nminimize x;\nsubject to {\n  x * y <= 4;\n}", "",
       "SemanticError", 5,
       "the product of 'x' and 'y' is not linear: both hold decision variables"},
      {"dvar float x[1..2];\nminimize sum(i in 1..2) x[i] * x[i];", "", "SemanticError", 2,
       "the product of 'x' and 'x' is not linear: both hold decision variables"},
      {"dvar float x;\nminimize 1 / (x + 1);", "", "SemanticError", 2,
       "dividing by 'x' is not linear: it holds decision variables"},
      {"dvar float x;\nfloat f = x + 1;", "", "SemanticError", 2,
       "the value of 'f' cannot depend on decision variable 'x'"},
      {"dvar float x[1..3];\nminimize sum(i in 1..3 : x[i] >= 1) x[i];", "", "SemanticError", 2,
       "a condition cannot depend on decision variable 'x'"},
      {"tuple A { string s; }\n{A} As = ...;\ndvar float f[As];\nminimize sum(a in As) a.cost * "
       "f[a];",
       "", "SemanticError", 4, "tuple 'A' has no field 'cost'"},
      {"{Arc} As = ...;", "", "SemanticError", 1,
       "'Arc' in the declaration of 'As' is not a declared tuple type"},
      {"int n = 2;\ndvar float x;\nminimize x;\nsubject to { forall(n in 1..3) x >= n; }", "",
       "SemanticError", 4, "'n' is already declared on line 1"},
      {"string s = \"a\";\ndvar float x;\nminimize s * x;", "", "SemanticError", 3,
       "'*' needs a number, found a string"},
      {"int n = \"a\";", "", "SemanticError", 1, "'n' is declared int, found a string"},
      {"dvar float x;\nminimize x;\nsubject to { forall(i in 3) x >= i; }", "", "SemanticError", 3,
       "'i' must run over a set or a range, found an integer"},
      {"float c[1..2] = ...;\ndvar float x;\nminimize x;\nsubject to { x >= c[3]; }", "c = [1, 2];",
       "SemanticError", 4, "index 3 of 'c' is not in its index set (position 1)"},
      {"dvar float x;\nminimize x / 0;", "", "SemanticError", 2, "division by zero"},
  });
}

TEST(Semantic, RejectsDataThatDoesNotFit) {
  check({
      {"int n = ...;", "", "DataError", 1,
       "no data for 'n', which the model leaves to the data file"},
      {"int n = ...;", "n = 2.5;", "DataError", 1, "'n' must be int, found 2.5"},
      {"\nfloat c[1..3] = ...;", "c = [1, 2];", "DataError", 1, "'c' needs 3 values, found 2"},
      {"float c[1..2][1..2] = ...;", "c = [[1, 2],\n [3]];", "DataError", 2,
       "'c' needs 2 values in dimension 2, found 1"},
      {"{string} S = ...;\nfloat d[S] = ...;", "S = {a, b};\nd = [a: 1, c: 2];", "DataError", 2,
       "key \"c\" of 'd' is not in its index set"},
      {"{string} S = ...;", "S = 5;", "DataError", 1, "'S' is a set: give it as {...}, found 5"},
      {"{int} S = ...;", "S = {1, x};", "DataError", 1,
       "an element of 'S' must be int, found \"x\""},
      {"tuple T { string a; float b; }\n{T} Ts = ...;", "Ts = {<x, 1>, <y>};", "DataError", 1,
       "an element of 'Ts' must be a tuple T of 2 fields, found <\"y\">"},
      {"range R = ...;", "R = {1, 2};", "DataError", 1,
       "'R' is a range: give it as lo..hi, found a set of 2 values"},
      {"{string} S = ...;\nfloat d[S] = ...;\ndvar float x;\nminimize x;\nsubject to { forall(s in "
       "S) x >= d[s]; }",
       "S = {a, b};\nd[a] = 1;", "DataError", 5, "no data for d[b]"},
      {"float c = ...;", "c = \"text\";", "DataError", 1, "'c' must be float, found \"text\""},
  });
}

TEST(Semantic, AcceptsTheWaysDataMayBeGiven) {
  auto inst = load_instance(
      "{string} S = ...;\n"
      "range R = ...;\n"
      "float a[S][R] = ...;\n"
      "float b[S][R] = ...;\n"
      "boolean on[S] = ...;\n"
      "tuple P { string s; int k; }\n"
      "{P} Ps = ...;\n"
      "float w[Ps] = ...;\n"
      "set U = ...;\n"
      "float total = sum(s in S, r in R : on[s]) (a[s][r] + b[s][r]) + sum(p in Ps) w[p] + sum(u "
      "in U) 1;",
      std::string("S = {x, y};\n"
                  "R = 1..2;\n"
                  "a = [x: [1, 2], y: [3, 4]];\n"
                  "b[x][1] = 10; b[x][2] = 20; b[y][1] = 30; b[y][2] = 40;\n"
                  "on = [x: true, y: 0];\n"
                  "Ps = {<x, 1>, <y, 2>};\n"
                  "w = [<x, 1>: 0.5, <y, 2>: 0.25];\n"
                  "U = {1, \"two\", 3};\n"));
  inst->build();
  // 9 is total's zero-based place among the ten declarations, with tuple type P counted. With
  // on[y] false only x counts: 1 + 2 + 10 + 20 = 33, plus w's 0.5 + 0.25, plus one for each of U's
  // 3 elements gives 36.75.
  const auto& total = inst->symbol(9).value;
  EXPECT_DOUBLE_EQ(total.num, 1 + 2 + 10 + 20 + 0.75 + 3);
}
