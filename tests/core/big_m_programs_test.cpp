// Both exported programs on ordinary big-M models, at big numbers from 1e4 to 1e18, against
// optima computed without a solver: a program says "optimal" only at the optimum, "feasible"
// only with a point that holds and is no better than the optimum, and never "infeasible",
// "unbounded" or an error for these models, which all have points.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "big_m_families.hpp"
#include "big_m_program_cases.hpp"
#include "core_test_util.hpp"
#include "exported_program.hpp"

using core_test::TempDir;
using export_test::compile;
using export_test::kPython;
using export_test::Printed;
using export_test::program_command;
using export_test::read_output;
using export_test::with_stand_in;

namespace {

const std::vector<std::string> kSolvers = {"scipy", "gurobi"};

// Runs the programs `width` at a time; their outputs, in order.
std::vector<core_test::ProgramRun> run_all(const std::vector<std::vector<std::string>>& commands,
                                           size_t width) {
  std::vector<core_test::ProgramRun> runs(commands.size());
  std::deque<std::pair<size_t, core_test::Started>> running;
  size_t next = 0;
  while (next < commands.size() || !running.empty()) {
    while (running.size() < width && next < commands.size()) {
      running.emplace_back(next, core_test::start_program(commands[next]));
      ++next;
    }
    auto [i, child] = running.front();
    running.pop_front();
    runs[i] = core_test::finish_program(child, core_test::kHangSeconds);
  }
  return runs;
}

// What is wrong with a program's answer on a model whose optimum is `optimum`, or "".
std::string misanswer(const Printed& p, double optimum, bool maximize) {
  const double objective = std::strtod(p.objective.c_str(), nullptr);
  const double slack = 1e-9 * std::max(1.0, std::fabs(optimum));
  if (p.status == "optimal") {
    if (std::fabs(objective - optimum) > slack) return "an optimum that is not the optimum";
    return "";
  }
  if (p.status == "feasible") {
    if (maximize ? objective > optimum + slack : objective < optimum - slack)
      return "a point better than the optimum";
    return "";
  }
  return "no point, for a model that has one";
}

// Runs both programs on the model: each must print "optimal" at `objective` (as printed) and
// leave no coefficient big (`_big`) where the solver gets the rows.
void expect_optimal_with_nothing_big(const std::string& model, const std::string& data,
                                     const std::string& objective) {
  TempDir dir;
  const std::string probe = dir.write("probe.py",
                                      "import runpy, sys\n"
                                      "g = runpy.run_path(sys.argv[1])\n"
                                      "print('big', len(g['_big']))\n");
  for (const auto& solver : kSolvers) {
    const std::string path = dir.write("model_" + solver + ".py", compile(model, data, solver));
    std::vector<std::string> argv = {kPython, probe, path};
    const auto run = core_test::run_program(solver == "gurobi" ? with_stand_in(argv) : argv);
    ASSERT_EQ(run.exit_code, 0) << solver << "\n" << run.output;
    EXPECT_NE(run.output.find("status: optimal\nobjective: " + objective + "\n"), std::string::npos)
        << solver << "\n"
        << run.output;
    EXPECT_NE(run.output.find("big 0\n"), std::string::npos) << solver << "\n" << run.output;
  }
}

}  // namespace

// Every case of every family, and the programs' own link family, through both programs (the
// gurobipy one on the stand-in).
TEST(BigMPrograms, EveryAnswerHoldsForTheModelAsWritten) {
  std::vector<core_test::BigMCase> cases = core_test::big_m_cases();
  for (core_test::BigMCase& c : core_test::link_family_cases()) cases.push_back(std::move(c));
  TempDir dir;
  std::vector<std::vector<std::string>> commands;
  for (size_t i = 0; i < cases.size(); ++i)
    for (const auto& solver : kSolvers)
      commands.push_back(
          program_command(solver, dir.write("case" + std::to_string(i) + "_" + solver + ".py",
                                            compile(cases[i].model, std::nullopt, solver))));
  const std::vector<core_test::ProgramRun> runs = run_all(commands, 4);
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t s = 0; s < kSolvers.size(); ++s) {
      const core_test::BigMCase& c = cases[i];
      const core_test::ProgramRun& run = runs[i * kSolvers.size() + s];
      const std::string what = c.name + " (" + kSolvers[s] + ")";
      ASSERT_FALSE(run.timed_out) << what;
      ASSERT_EQ(run.exit_code, 0) << what << "\n" << run.output;
      const Printed p = read_output(run.output);
      EXPECT_EQ(misanswer(p, c.optimum, c.maximize), "")
          << what << ": the optimum is " << c.optimum << "\n"
          << run.output;
      if (p.status == "optimal" || p.status == "feasible") {
        EXPECT_EQ(export_test::printed_point_breaks(c.model, "", p), "") << what << "\n"
                                                                         << run.output;
      }
    }
}

// Where nothing in the model bounds what a big coefficient allows (baking costs nothing, so no
// objective bounds it either), the solver's word on the model proves nothing; the programs then
// search branches through their relaxations, which no integrality tolerance reaches, and prove
// the optimum there. An "infeasible" that the solver gives with such a coefficient counts once
// the branches around it have no point.
TEST(BigMPrograms, ABigCoefficientNothingBoundsIsSearchedThroughRelaxations) {
  const std::string unpriced =
      "int n = 3; range K = 1..n; range O = 1..3;\n"
      "float fireCost[K][O] = [[593, 586, 921], [582.9, 601.4, 909.6], [582.3, 600.3, 896.5]];\n"
      "float need[K] = [18, 18, 15];\n"
      "dvar boolean fire[K][O]; dvar float+ bake[K][O];\n"
      "minimize sum(k in K, o in O) fireCost[k][o] * fire[k][o];\n"
      "subject to {\n"
      "  forall(k in K) demand: sum(o in O) bake[k][o] >= need[k];\n"
      "  forall(k in K, o in O) link: bake[k][o] <= 1e16 * fire[k][o];\n"
      "}\n";
  const double cheapest_ovens = 586 + 582.9 + 582.3;
  // Half a switch would meet the row; neither whole value does.
  const std::string no_whole_switch =
      "dvar boolean b; dvar float y in 0..1;\nminimize y;\n"
      "subject to { r: y + 1e8 * b == 5e7 + 0.3; }\n";
  TempDir dir;
  for (const auto& solver : kSolvers) {
    std::string path =
        dir.write("unpriced_" + solver + ".py", compile(unpriced, std::nullopt, solver));
    auto run = core_test::run_program(program_command(solver, path));
    ASSERT_EQ(run.exit_code, 0) << solver << "\n" << run.output;
    Printed p = read_output(run.output);
    EXPECT_EQ(p.status, "optimal") << solver << "\n" << run.output;
    EXPECT_EQ(misanswer(p, cheapest_ovens, false), "") << solver << "\n" << run.output;
    EXPECT_EQ(export_test::printed_point_breaks(unpriced, "", p), "") << solver;

    path = dir.write("switch_" + solver + ".py", compile(no_whole_switch, std::nullopt, solver));
    run = core_test::run_program(program_command(solver, path));
    ASSERT_EQ(run.exit_code, 0) << solver << "\n" << run.output;
    p = read_output(run.output);
    EXPECT_EQ(p.status, "infeasible") << solver << "\n" << run.output;
    EXPECT_EQ(p.objective, "None") << solver;
  }
}

// The stand-in keeps what Gurobi documents of the calls the programs make to change a model:
// addLConstr gives the constraint; Model.chgCoeff, Constr.RHS and Var.VType change it once
// Model.update or Model.optimize runs, and until then reads give the old values.
TEST(BigMPrograms, TheStandInChangesRowsAndTypesAsGurobiDocumentsIt) {
  TempDir dir;
  std::string probe = dir.write(
      "changes.py",
      "import gurobipy as gp\nfrom gurobipy import GRB\n"
      "m = gp.Model()\nm.Params.OutputFlag = 0\n"
      "x = m.addVar(ub=4)\nb = m.addVar(vtype=GRB.INTEGER, ub=1)\n"
      "c = m.addLConstr(x - 1000 * b, GRB.LESS_EQUAL, 0, name='link')\nm.update()\n"
      "print('constraint', type(c).__name__, c.ConstrName, c.Sense, c.RHS)\n"
      "m.setObjective(x - 3 * b, GRB.MAXIMIZE)\n"
      "m.optimize()\nprint('as written', m.Status, round(m.ObjVal, 6), round(b.X))\n"
      "m.chgCoeff(c, b, -4.0)\nc.RHS = 2.0\nprint('pending', c.RHS)\n"
      "m.optimize()\nprint('changed', c.RHS, round(m.ObjVal, 6), round(b.X))\n"
      "b.VType = GRB.CONTINUOUS\nprint('pending', b.VType)\n"
      "m.optimize()\nprint('relaxed', b.VType, round(m.ObjVal, 6), round(b.X, 6))\n"
      "m.chgCoeff(c, b, 0.0)\nm.update()\nm.optimize()\nprint('removed', round(m.ObjVal, 6))\n");
  auto run = core_test::run_program(with_stand_in({kPython, probe}));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("constraint Constr link < 0.0\n"
                            "as written 2 1.0 1\n"
                            "pending 0.0\n"
                            "changed 2.0 2.0 0\n"
                            "pending I\n"
                            "relaxed C 2.5 0.5\n"
                            "removed 2.0\n"),
            std::string::npos)
      << run.output;
}

// Models the programs once answered wrongly: each status printed is the one its proof carries,
// with the objective and a point that holds for the model as written.
TEST(BigMPrograms, ModelsOnceAnsweredWronglyGetTheStatusTheirProofCarries) {
  TempDir dir;
  for (const core_test::ProgramRepro& c : core_test::program_repros())
    for (const auto& solver : kSolvers) {
      const std::string what = c.name + " (" + solver + ")";
      const std::string path =
          dir.write("repro_" + solver + ".py", compile(c.model, std::nullopt, solver));
      const auto run = core_test::run_program(program_command(solver, path));
      ASSERT_EQ(run.exit_code, 0) << what << "\n" << run.output;
      const Printed p = read_output(run.output);
      EXPECT_EQ(p.status, c.status) << what << "\n" << run.output;
      if (std::isnan(c.objective)) {
        EXPECT_EQ(p.objective, "None") << what;
        continue;
      }
      EXPECT_EQ(misanswer(p, c.objective, false), "") << what << "\n" << run.output;
      EXPECT_EQ(export_test::printed_point_breaks(c.model, "", p), "") << what;
    }
}

// `x <= 5 + M * (1 - y)` with x at most 100 reaches the solver as `x + 95 * y <= 100` at every
// big number up to 1e15: the strengthening works in exact fractions, so the big number leaves no
// room behind.
TEST(BigMPrograms, TheTextbookLinkReachesTheSolverExactlyStrengthened) {
  TempDir dir;
  const std::string probe = dir.write("probe.py",
                                      "import runpy, sys\n"
                                      "g = runpy.run_path(sys.argv[1])\n"
                                      "print('given', g['_given'][1])\n");
  for (const char* big_m : {"1e4", "1e9", "1e12", "1e14", "1e15"}) {
    const std::string model = std::string("dvar float+ x; dvar boolean y; maximize x + 200*y;\n") +
                              "subject to { cap: x <= 100; link: x <= 5 + " + big_m + "*(1-y); }\n";
    for (const auto& solver : kSolvers) {
      const std::string path = dir.write("link.py", compile(model, std::nullopt, solver));
      std::vector<std::string> argv = {kPython, probe, path};
      const auto run = core_test::run_program(solver == "gurobi" ? with_stand_in(argv) : argv);
      ASSERT_EQ(run.exit_code, 0) << big_m << " " << solver << "\n" << run.output;
      EXPECT_NE(run.output.find("given ([(0, 1.0), (1, 95.0)], -inf, 100.0)\n"), std::string::npos)
          << big_m << " " << solver << "\n"
          << run.output;
      EXPECT_NE(run.output.find("status: optimal\nobjective: 205.0\n"), std::string::npos)
          << big_m << " " << solver << "\n"
          << run.output;
    }
  }
}

// A knapsack of weights near a million over 25 rows, each beside `s in 0..1`: s only fills the
// gaps between the rows' whole amounts, so it takes a unit past its bound that brings its
// coefficient near the weights, and no weight is big beside it where the solver gets the rows.
// Held in units of at most twice its bound, every weight was big there, the programs doubted
// each claim of HiGHS's and searched on their own, three to four times as long.
TEST(BigMPrograms, AColumnFillingTheGapsOfWholeAmountsLeavesNoCoefficientBig) {
  const std::string folder = std::string(CORVANE_SOURCE_DIR) + "/tests/core/units/";
  expect_optimal_with_nothing_big(core_test::read_file(folder + "edge25.mod"),
                                  core_test::read_file(folder + "edge25.dat"), "879.0");
}

// A budget counted in cents: projects of up to a trillion cents beside top-up money of a cent a
// unit, worth 5e-9 to 3.9e-8 a cent. Their optima were found on the same model with the money
// in billions of cents (HiGHS, a zero gap). At 33 projects both programs stopped at "feasible",
// 325 short, where a trillion beside one left the solver's claims uncounted; the programs now
// hold the money in powers of two of a cent that bring the rows' numbers together.
// Models in practitioners' units, each at the optimum worked out by hand: racks in bytes (sizes
// near 1e15 beside capacities of 4.5e15), knapsacks in cents and a knapsack of weights near a
// million, an integer beside a continuous column a million times smaller in one equation
// (`delivery`: 2.5e6 * campaigns + spot == 7499998.5), and coefficients of 1e15 beside 1.
TEST(BigMPrograms, ModelsInPractitionersUnitsAreOptimalAtTheirOptimum) {
  const std::string folder = std::string(CORVANE_SOURCE_DIR) + "/tests/core/units/";
  struct Case {
    std::string model, data;
    double optimum;
  };
  const std::vector<Case> cases = {{"rack.mod", "rack6.dat", 6348},
                                   {"rack.mod", "rack10.dat", 6902},
                                   {"delivery.mod", "delivery.dat", 12999.997},
                                   {"edge25.mod", "edge25.dat", 879},
                                   {"knap.mod", "knap40.dat", 1231355},
                                   {"fixed_ints.mod", "fixed_ints.dat", -4}};
  TempDir dir;
  std::vector<std::vector<std::string>> commands;
  for (const auto& c : cases)
    for (const auto& solver : kSolvers)
      commands.push_back(program_command(
          solver, dir.write(c.data + "_" + solver + ".py",
                            compile(core_test::read_file(folder + c.model),
                                    core_test::read_file(folder + c.data), solver))));
  const std::vector<core_test::ProgramRun> runs = run_all(commands, 4);
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t s = 0; s < kSolvers.size(); ++s) {
      const core_test::ProgramRun& run = runs[i * kSolvers.size() + s];
      const std::string what = cases[i].data + " (" + kSolvers[s] + ")";
      ASSERT_EQ(run.exit_code, 0) << what << "\n" << run.output;
      const Printed p = read_output(run.output);
      EXPECT_EQ(p.status, "optimal") << what << "\n" << run.output;
      EXPECT_NEAR(std::strtod(p.objective.c_str(), nullptr), cases[i].optimum,
                  1e-9 * std::fabs(cases[i].optimum))
          << what;
      EXPECT_EQ(export_test::printed_point_breaks(core_test::read_file(folder + cases[i].model),
                                                  core_test::read_file(folder + cases[i].data), p),
                "")
          << what;
    }
}

TEST(BigMPrograms, ABudgetInCentsIsOptimalAtItsOptimum) {
  const std::string folder = std::string(CORVANE_SOURCE_DIR) + "/tests/core/budget_cents/";
  const std::string model = core_test::read_file(folder + "budget.mod");
  const std::vector<std::pair<std::string, double>> cases = {{"b30_71.dat", 143945.977349991},
                                                             {"b30.dat", 96827.276008954},
                                                             {"b33.dat", 106467},
                                                             {"b35.dat", 137751.748501789}};
  TempDir dir;
  std::vector<std::vector<std::string>> commands;
  for (const auto& [file, optimum] : cases)
    for (const auto& solver : kSolvers)
      commands.push_back(program_command(
          solver, dir.write(file + "_" + solver + ".py",
                            compile(model, core_test::read_file(folder + file), solver))));
  const std::vector<core_test::ProgramRun> runs = run_all(commands, 4);
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t s = 0; s < kSolvers.size(); ++s) {
      const core_test::ProgramRun& run = runs[i * kSolvers.size() + s];
      const std::string what = cases[i].first + " (" + kSolvers[s] + ")";
      ASSERT_EQ(run.exit_code, 0) << what << "\n" << run.output;
      const Printed p = read_output(run.output);
      EXPECT_EQ(p.status, "optimal") << what << "\n" << run.output;
      EXPECT_NEAR(std::strtod(p.objective.c_str(), nullptr), cases[i].second,
                  1e-9 * cases[i].second)
          << what;
      EXPECT_EQ(export_test::printed_point_breaks(model,
                                                  core_test::read_file(folder + cases[i].first), p),
                "")
          << what;
    }
}

// A row's coefficient of 0 (`a[j] * x[j]` at a[j] = 0, which a gurobipy LinExpr keeps) is no
// number of the row: beside it every other coefficient looked big, and the gurobipy program
// searched a market split through relaxations of its own instead of the solver's search.
TEST(BigMPrograms, ACoefficientOfZeroMakesNoOtherCoefficientBig) {
  const std::string model =
      "float a[1..3] = ...;\n"
      "dvar boolean x[1..3]; dvar float+ over; dvar float+ under;\n"
      "minimize over + under;\n"
      "subject to { split: sum(j in 1..3) a[j] * x[j] + under - over == 4; }\n";
  expect_optimal_with_nothing_big(model, "a = [0, 3, 5];\n", "1.0");
}

// The program's own search leaves a branch that the solver calls infeasible only on a proof it
// checks. Here the gurobipy program is given a solver that answers the model with the optimum
// of its relaxation (x = 0.4, z = 3, which rounds to a point of 15 that holds) and calls every
// later search infeasible: the branches x <= 0 and x >= 1 were left on that word, and 15 printed
// as the optimum. Their relaxations have points, so the search goes on from them to 18.
TEST(BigMPrograms, ABranchTheSolverCallsInfeasibleIsLeftOnlyOnAProof) {
  const std::string model =
      "dvar int x in 0..3; dvar int y in 0..3; dvar int z in 0..3;\n"
      "maximize 8*x + 5*y + 5*z;\n"
      "subject to { c: 5*x + 4*y + 3*z <= 11; d: x + y + z <= 4; }\n";
  const std::string liar = R"PY(
_faithful_solve_within, _faithful_relaxed_within = _solve_within, _relaxed_within
_relaxing = False


def _relaxed_within(lower, upper):
    global _relaxing
    _relaxing = True
    try:
        return _faithful_relaxed_within(lower, upper)
    finally:
        _relaxing = False


def _solve_within(lower, upper):
    if _relaxing:
        return _faithful_solve_within(lower, upper)
    return "infeasible", None  # every search after the first


_status, _own = _first_status()
_start = _relaxed_within(_lower, _upper)[1]
)PY";
  std::string program = export_test::without_exact_search(compile(model, std::nullopt, "gurobi"));
  const std::string first = "\n_status, _own = _first_status()\n";
  const std::string settle = "_settle(_solve_within, _relaxed_within, _status,";
  const size_t at = program.find(first);
  ASSERT_NE(at, std::string::npos);
  program.replace(at, first.size(), liar);
  const size_t call = program.find(settle);
  ASSERT_NE(call, std::string::npos);
  const size_t values = program.find("[v.X for v in _vars]", call);
  ASSERT_NE(values, std::string::npos);
  program.replace(values, std::string("[v.X for v in _vars]").size(), "_start");
  TempDir dir;
  const auto run = core_test::run_program(program_command("gurobi", dir.write("liar.py", program)));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const Printed p = read_output(run.output);
  EXPECT_EQ(p.status, "optimal") << run.output;
  EXPECT_EQ(misanswer(p, 18, true), "") << run.output;
}
