// Keyed data over sets whose elements are of mixed kinds, and numbers the solver cannot take.
#include <gtest/gtest.h>

#include <cmath>

#include "core_test_util.hpp"
#include "velda/core/errors.hpp"
#include "velda/core/model_loading.hpp"

using namespace velda::core;

namespace {

// One model and data pair that must fail in build, with the error's kind, its line and the full
// text of its message.
struct Refusal {
  const char* name;
  std::string model;
  std::string data;
  std::string kind;
  int line;
  std::string message;
};

// The errors are caught as SyntaxError and kind() tells DataError from SemanticError. Any other
// exception escapes and fails the test, and a build that throws nothing is recorded as a failure.
void expect_refused(const std::vector<Refusal>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      load_instance(c.model, c.data)->build();
      // ADD_FAILURE rather than FAIL keeps the loop going, so one case that builds does not hide
      // the cases after it.
      ADD_FAILURE() << "no error";
    } catch (const SyntaxError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.lineno, c.line);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace

// Each data set mixes kinds of element, and the model sums d over S into t. For example, in the
// first case 1 + 2 + 4 + 8 + 16 = 31 over five elements. In "2 and 2.0 are one element" S has size
// 2 and d[2] + d[a] = 3.
TEST(KeyedData, KeysAreFoundWhateverKindTheOtherElementsAre) {
  struct Case {
    const char* name;
    std::string set_decl;
    std::string data;
    double total;
    size_t size;
  };
  const std::vector<Case> cases = {
      {"strings and integers", "set S = ...;",
       "S = {S, M, L, 30, 32};\nd = [S: 1, 30: 2, 32: 4, M: 8, L: 16];", 31, 5},
      {"single elements", "set S = ...;", "S = {S, 30};\nd[30] = 2;\nd[S] = 1;", 3, 2},
      {"integers and floats", "set S = ...;", "S = {1, 2.5};\nd = [2.5: 2, 1: 1];", 3, 2},
      {"a whole float meets an integer", "{int} S = ...;", "S = {2, 3};\nd = [2.0: 1, 3: 2];", 3,
       2},
      {"an integer meets a whole float", "{float} S = ...;",
       "S = {2.5, 3.0};\nd[3] = 1;\nd[2.5] = 2;", 3, 2},
      {"2 and 2.0 are one element", "set S = ...;", "S = {2, 2.0, a};\nd = [2: 1, a: 2];", 3, 2},
      {"booleans and strings", "set S = ...;", "S = {true, x};\nd = [true: 1, x: 2];", 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The declarations come in the order S, d, t, so symbol 0 is S and symbol 2 is t.
    auto inst =
        load_instance(c.set_decl + "\nfloat d[S] = ...;\nfloat t = sum(s in S) d[s];", c.data);
    ASSERT_NO_THROW(inst->build());
    EXPECT_DOUBLE_EQ(inst->symbol(2).value.num, c.total);
    EXPECT_EQ(inst->symbol(0).set->size(), c.size);
  }
}

TEST(KeyedData, KeysOutsideTheSetAreRefused) {
  const std::string model = "set S = ...;\nfloat d[S] = ...;";
  expect_refused({
      {"a number not in a mixed set", model, "S = {S, 30};\nd = [S: 1,\n 31: 2];", "DataError", 3,
       "key 31 of 'd' is not in its index set"},
      {"a string that reads like a number", model, "S = {1, 2};\nd[\"1\"] = 1;", "DataError", 2,
       "key \"1\" of 'd' is not in its index set"},
      {"a tuple in a set of plain values", model, "S = {a};\nd[<a>] = 1;", "DataError", 2,
       "key <\"a\"> of 'd' is not in its index set"},
      {"an integer set", "{int} S = ...;\nfloat d[S] = ...;", "S = {1, 2};\nd = [1: 1, b: 2];",
       "DataError", 2, "key \"b\" of 'd' is not in its index set"},
  });
}

TEST(NumberLimits, NumbersTheSolverCannotTakeAreRefusedBeforeSolving) {
  const std::string limit = ": the solver takes only finite numbers below 1e20 in magnitude";
  expect_refused({
      {"a data coefficient",
       "float c[1..2] = ...;\ndvar float x[1..2];\nminimize sum(i in 1..2) c[i] * x[i];",
       "c = [1,\n-1e30];", "DataError", 2, "an element of 'c' is -1e+30" + limit},
      {"a scalar at the limit", "float big = ...;", "big = 1e20;", "DataError", 1,
       "'big' is 1e+20" + limit},
      {"an overflowing number", "float big = ...;", "\nbig = 1e400;", "DataError", 2,
       "'big' is infinite" + limit},
      {"a tuple field", "tuple T { float w; }\n{T} Ts = ...;", "Ts = {<1e25>};", "DataError", 1,
       "field 'w' of an element of 'Ts' is 1e+25" + limit},
      {"a model parameter", "float m = 2;\nfloat big = -1e21 * m;", "", "SemanticError", 2,
       "'big' is -2e+21" + limit},
      {"a product in a constraint",
       "float a = 1e15;\ndvar float x;\nsubject to {\n  cap: a * a * x <= 1;\n}", "",
       "SemanticError", 4, "a coefficient of the constraint 'cap' is 1e+30" + limit},
      {"a right-hand side", "dvar float x;\nsubject to {\n  x <= 1e10 * 1e10;\n}", "",
       "SemanticError", 3, "a bound of the constraint is 1e+20" + limit},
      {"an objective coefficient", "dvar float x;\n\nminimize 1e19 * 10 * x;", "", "SemanticError",
       3, "a coefficient of the objective is 1e+20" + limit},
      {"a variable bound", "dvar float x in 0..1e10 * 1e12;", "", "SemanticError", 1,
       "a bound of 'x' is 1e+22" + limit},
  });
}

// The error from solve_text must have shown() starting with the line prefix, checked by rfind at
// 0. The second solve shows that -9e19, just under the limit, still reaches the solver and comes
// back optimal.
TEST(NumberLimits, TheSolveOfAHugeCoefficientIsAnErrorNotACrash) {
  try {
    core_test::solve_text("float c = ...;\ndvar float+ x;\nminimize c * x;", "c = -1e30;");
    ADD_FAILURE() << "no error";
  } catch (const DataError& e) {
    EXPECT_EQ(e.shown().rfind("Line 1: 'c' is -1e+30", 0), 0u) << e.shown();
  }
  // just below the limit still solves
  auto r = core_test::solve_text(
      "float c = ...;\ndvar float+ x;\nminimize c * x;\nsubject to { x <= 1; }", "c = -9e19;");
  EXPECT_EQ(r["status"], "optimal");
}
