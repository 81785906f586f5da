/*
 * Runs whole solves and checks the result JSON. The examples reach their known optima, and keys
 * come in a fixed order. Integer values print as JSON integers, and infeasible, unbounded and
 * undecided models get their statuses and messages. Errors carry their kinds. Solves that could
 * hang run through solve_text_in_child with a deadline. keys_of reads keys in insertion order,
 * which ordered_json keeps, so the layout tests check order as well as presence.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core_test_util.hpp"
#include "velda/core/errors.hpp"

using core_test::solve_text;
using nlohmann::ordered_json;

namespace {

const std::map<std::string, double>& known_optima() {
  // Built once on first call; the map's key order sets the order the examples are solved in.
  static const std::map<std::string, double> optima = {
      {"transport", 153.675}, {"diet", 14.727969348659}, {"knapsack", 309},    {"facility", 1825},
      {"production", 8265},   {"assignment", 14},        {"scheduling", 6915}, {"network", 1250}};
  return optima;
}

std::vector<std::string> keys_of(const ordered_json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

}  // namespace

TEST(Solve, EveryExampleReachesItsKnownOptimum) {
  for (const auto& [name, optimum] : known_optima()) {
    std::string dir = core_test::examples_dir() + "/" + name;
    ordered_json r = velda::core::solve(dir + ".mod", dir + ".dat", "scipy");
    EXPECT_EQ(r["status"], "optimal") << name;
    ASSERT_TRUE(r["objective_value"].is_number()) << name;
    // The tolerance grows with the optimum but never drops below 1e-6. For transport it is about
    // 1.54e-4; for assignment it is 1.4e-5.
    EXPECT_NEAR(r["objective_value"].get<double>(), optimum, 1e-6 * std::max(1.0, optimum)) << name;
    EXPECT_FALSE(r["solution"].empty()) << name;
  }
}

TEST(Solve, ResultHasTheFixedLayout) {
  std::string dir = core_test::examples_dir() + "/transport";
  ordered_json r = velda::core::solve(dir + ".mod", dir + ".dat", "scipy");
  EXPECT_EQ(keys_of(r), (std::vector<std::string>{"status", "objective_value", "solution", "stats",
                                                  "message"}));
  EXPECT_EQ(keys_of(r["stats"]),
            (std::vector<std::string>{"variables", "integer_variables", "constraints", "nonzeros",
                                      "compile_seconds", "solve_seconds", "nodes", "iterations",
                                      "best_bound", "gap", "backend", "backend_version"}));
  // declaration order, then index order
  std::vector<std::string> names = keys_of(r["solution"]);
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], "ship[Seattle][New-York]");
  EXPECT_EQ(names[1], "ship[Seattle][Chicago]");
  EXPECT_EQ(names[5], "ship[San-Diego][Topeka]");
  EXPECT_EQ(r["stats"]["variables"], 6);
  EXPECT_EQ(r["stats"]["constraints"], 5);
  EXPECT_EQ(r["stats"]["nonzeros"], 12);
  // The backend asked for is "scipy", yet the stats name the built-in CBC.
  EXPECT_EQ(r["stats"]["backend"], "CBC (built in)");
  EXPECT_EQ(r["message"], "Optimal solution found.");
}

TEST(Solve, IntegerAndBooleanValuesAreIntegers) {
  ordered_json r = solve_text(
      "dvar int+ n; dvar boolean b; dvar float x; dvar float+ y[1..2];\n"
      "maximize n + b - x + y[1];\n"
      "subject to { n <= 3.5; x >= 0.25; y[1] + y[2] <= 1.5; }",
      "");
  ASSERT_EQ(r["status"], "optimal");
  EXPECT_TRUE(r["solution"]["n"].is_number_integer());
  EXPECT_EQ(r["solution"]["n"], 3);
  EXPECT_TRUE(r["solution"]["b"].is_number_integer());
  EXPECT_TRUE(r["solution"]["x"].is_number_float());
  // n <= 3.5 rounds down to 3 as an integer. b reaches 1, x stops at its floor 0.25 because it is
  // subtracted, and y[1] takes all of 1.5 while y[2] stays 0.
  EXPECT_DOUBLE_EQ(r["objective_value"].get<double>(), 3 + 1 - 0.25 + 1.5);
  EXPECT_EQ(keys_of(r["solution"]), (std::vector<std::string>{"n", "b", "x", "y[1]", "y[2]"}));
}

TEST(Solve, GurobiChoiceRunsTheBuiltInSolverAndSaysSo) {
  std::string dir = core_test::examples_dir() + "/knapsack";
  // Asking for Gurobi does not fail. The model is solved by the built-in solver, and the message
  // and backend name say so.
  ordered_json r = velda::core::solve(dir + ".mod", dir + ".dat", "gurobi");
  EXPECT_EQ(r["status"], "optimal");
  EXPECT_EQ(r["objective_value"], 309.0);
  EXPECT_NE(r["message"].get<std::string>().find("Gurobi is not part of this build"),
            std::string::npos);
  EXPECT_NE(r["stats"]["backend"].get<std::string>().find("Gurobi"), std::string::npos);
  // A proven optimum leaves the bound equal to the objective, 309, and the gap at 0.
  EXPECT_EQ(r["stats"]["best_bound"], 309.0);
  EXPECT_EQ(r["stats"]["gap"], 0.0);
}

TEST(Solve, ReportsInfeasibleAndUnboundedModels) {
  struct Case {
    std::string model;
    std::string status;
  };
  // Infeasible cases: 2x == 3 has no integer root. Two binaries cannot reach 2.5. A sum over the
  // empty range 1..0 is 0, which cannot be >= 1. Unbounded cases: x has no upper limit, and x - y
  // falls without limit along x + y == 1.
  const std::vector<Case> cases = {
      {"dvar float+ x; minimize x; subject to { x <= -1; }", "infeasible"},
      {"dvar int x in 0..10; minimize x; subject to { 2 * x == 3; }", "infeasible"},
      {"dvar boolean b[1..3]; maximize b[1]; subject to { b[1] + b[2] >= 2.5; b[2] + b[3] <= 0; }",
       "infeasible"},
      {"range E = 1..0; dvar float+ x; minimize x; subject to { sum(i in E) x >= 1; }",
       "infeasible"},
      {"dvar float+ x; maximize x; subject to { x >= 1; }", "unbounded"},
      {"dvar float x; dvar float y; minimize x - y; subject to { x + y == 1; }", "unbounded"},
  };
  for (const auto& c : cases) {
    ordered_json r = solve_text(c.model, "");
    EXPECT_EQ(r["status"], c.status) << c.model;
    // Neither status may report an objective or a solution, only a message that is not empty.
    EXPECT_TRUE(r["objective_value"].is_null()) << c.model;
    EXPECT_TRUE(r["solution"].empty()) << c.model;
    EXPECT_FALSE(r["message"].get<std::string>().empty());
  }
}

// Integer models with no integer point whose columns have no finite bound, which used to keep
// the search branching for ever. Each solve runs in a child with a deadline.
TEST(Solve, OpenIntegerModelsWithoutIntegerPointEndInfeasible) {
  const std::vector<std::string> models = {
      // one row over integer columns only: its gcd rules it out
      "dvar int+ x; dvar int+ y; minimize x; subject to { 2 * x - 2 * y == 1; }",
      "dvar int x; dvar int y; minimize x; subject to { 2 * x - 2 * y == 1; }",
      "dvar int x; dvar int y; minimize x - y; subject to { 2 * x - 2 * y == 1; }",
      "dvar int+ x; dvar int+ y; minimize x; subject to { 10000000 * x - 10000000 * y == 5; }",
      "dvar int x; dvar int y; dvar int z; minimize x + y + z;\n"
      "subject to { x + y + z >= 0; 2 * x + 4 * y + 6 * z == 3; }",
      // no single row rules it out: x + y odd and x - y even, or a continuous column fixed at 0
      "dvar int+ x; dvar int+ y; dvar int+ z; dvar int+ w; minimize x;\n"
      "subject to { x + y - 2 * z == 1; x - y - 2 * w == 0; }",
      "dvar int x; dvar int y; dvar int z; dvar int w; minimize x;\n"
      "subject to { x >= 0; x + y - 2 * z == 1; x - y - 2 * w == 0; }",
      "dvar int+ x; dvar int+ y; dvar float z; minimize x; subject to { 2 * x - 2 * y + z == 1; z "
      "== "
      "0; }",
  };
  for (const auto& model : models) {
    ordered_json r = core_test::solve_text_in_child(model, "", 20);
    // The exact message for infeasible shows these models are proven infeasible, not stopped at a
    // limit.
    EXPECT_EQ(r["status"], "infeasible") << model;
    EXPECT_EQ(r["message"], "The model is infeasible: no point meets every constraint.") << model;
    EXPECT_TRUE(r["objective_value"].is_null()) << model;
  }
}

// A search for an integer point that cannot end within its limit: the solve ends all the same
// and says that the answer stays open (no whole multiple of 1.5 lies within 0.2..0.3 of x).
TEST(Solve, UndecidedIntegerModelEndsAndSaysSo) {
  ordered_json r = core_test::solve_text_in_child(
      "dvar int x; dvar int y; dvar float+ w; maximize w;\n"
      "subject to { x - 1.5 * y >= 0.2; x - 1.5 * y <= 0.3; w - x <= 0; }",
      "", core_test::kHangSeconds);
  // The third status is kept apart from "infeasible" because the node limit stopped the search
  // without proving anything either way.
  EXPECT_EQ(r["status"], "infeasible or unbounded");
  EXPECT_EQ(r["message"],
            "The model is infeasible or unbounded: the search for a feasible point stopped at "
            "its node limit.");
  EXPECT_TRUE(r["objective_value"].is_null());
}

// total is 1 + 2 + 3 + 4 = 10, a constant added to the objective.
TEST(Solve, ConstantsAndRangedRowsCount) {
  ordered_json r = solve_text(
      "float total = sum(i in 1..4) i;\n"
      "dvar float x; dvar float y;\n"
      "minimize 2 * x + y + total;\n"
      "subject to { 1 <= x - y <= 3; 5 >= x + y >= 2; y >= 0; x + 0 * y - x == 0; }",
      "");
  ASSERT_EQ(r["status"], "optimal");
  // x - y >= 1 and x + y >= 2 meet at x = 1.5, y = 0.5: 3 + 0.5 + 10
  EXPECT_NEAR(r["objective_value"].get<double>(), 13.5, 1e-9);
  // Four constraints are written but 3 are expected. So each two-sided row counts once, and only
  // one of y >= 0 and the cancelling x + 0*y - x == 0 becomes a row.
  EXPECT_EQ(r["stats"]["constraints"], 3);
}

TEST(Solve, ErrorsCarryTheirKind) {
  core_test::TempDir dir;
  std::string model =
      dir.write("m.mod", "int n = ...; dvar float x[1..n]; minimize sum(i in 1..n) x[i];");
  std::string empty = dir.write("d.dat", "");
  // The empty data file leaves n without a value, so this is a DataError raised from solve, and
  // describe puts the kind before the shown text.
  try {
    velda::core::solve(model, empty, "scipy");
    ADD_FAILURE() << "no error";
  } catch (const base::Error& e) {
    EXPECT_EQ(e.kind(), "DataError");
    EXPECT_EQ(std::string(e.what()), "no data for 'n', which the model leaves to the data file");
    EXPECT_EQ(base::describe(e),
              "DataError: Line 1: no data for 'n', which the model leaves to the data file");
  }
  // The same failure class is expected for an unknown backend name, a missing model file and a
  // parse error. A model without the semicolon after x fails as a ParseError, before any meaning
  // is checked.
  EXPECT_THROW(velda::core::solve(model, empty, "cplex"), velda::core::SolverError);
  EXPECT_THROW(velda::core::solve(dir.path() + "/missing.mod", empty, "scipy"), base::IOError);
  std::string bad = dir.write("bad.mod", "dvar float x\nminimize x;");
  try {
    velda::core::solve(bad, empty, "scipy");
    ADD_FAILURE() << "no error";
  } catch (const base::Error& e) {
    EXPECT_EQ(e.kind(), "ParseError");
  }
}

// Variables that the model fixes are set at their values before the search and printed there,
// where no other constraint holds them; the others, and a value no double holds (3x == 1), are
// left to the search.
TEST(Solve, VariablesFixedByTheModelArePrintedAtTheirValues) {
  struct Case {
    const char* model;
    const char* status;
    double objective;
    std::map<std::string, double> values;
  };
  // First case: x == 3 fixes x, 2z == 8 fixes z at 4, and lim leaves y = 10 - 3 = 7, so y - z = 3.
  // Second case: the range 2..2 fixes x, so y >= 1 + 8 = 9. Third case: x = 3 needs y >= 7, past
  // y's top of 5. Fourth case: 1/3 holds no double, so no value is checked exactly.
  const std::vector<Case> cases = {
      {"dvar int x; dvar int z; dvar float y; maximize y - z;\n"
       "subject to { fix: x == 3; own: 2 * z == 8; lim: x + y <= 10; }",
       "optimal",
       3,
       {{"x", 3}, {"y", 7}, {"z", 4}}},
      {"dvar int x in 2..2; dvar float y; minimize y; subject to { lim: y - 4 * x >= 1; }",
       "optimal",
       9,
       {{"x", 2}, {"y", 9}}},
      {"dvar int x in 0..5; dvar int y in 0..5; minimize y;\n"
       "subject to { fix: 2 * x == 6; need: x + y >= 10; }",
       "infeasible",
       0,
       {}},
      {"dvar float x; dvar float y; maximize y; subject to { third: 3 * x == 1; y <= x; }",
       "optimal",
       1.0 / 3,
       {}},
  };
  for (const Case& c : cases) {
    const ordered_json r = core_test::solve_text_in_child(c.model, "", core_test::kHangSeconds);
    EXPECT_EQ(r.value("status", ""), c.status) << c.model << "\n" << r.dump();
    // Only optimal cases go on to the objective and value checks.
    if (std::string(c.status) != "optimal") continue;
    EXPECT_NEAR(r["objective_value"].get<double>(), c.objective, 1e-12) << c.model;
    for (const auto& [name, value] : c.values)
      EXPECT_EQ(r["solution"][name].get<double>(), value) << c.model << ": " << name;
  }
}
