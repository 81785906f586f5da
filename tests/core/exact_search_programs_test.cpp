// The search in exact arithmetic that both exported programs run on a small model: its word is
// the status printed where it decides one ("optimal" at the exact optimum, "infeasible",
// "unbounded"), an exact "infeasible" gives way to a point that holds within the point check's
// tolerance, and where the search runs out of budget, or the model is past its size, the
// solver's certified answer stands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core_test_util.hpp"
#include "exported_program.hpp"

using core_test::TempDir;
using export_test::compile;
using export_test::kPython;
using export_test::Printed;
using export_test::read_output;
using export_test::with_stand_in;

namespace {

// Runs the program at sys.argv[1], then prints what its exact search decides on its own:
// "exact optimal", "exact infeasible", "exact unbounded", or "exact None" where it leaves the
// model undecided.
const char* kExactProbe =
    "import runpy, sys\n"
    "g = runpy.run_path(sys.argv[1])\n"
    "answer = g['_exact_answer']()\n"
    "print('exact', answer[0] if answer else None)\n";

}  // namespace

TEST(ExactSearchPrograms, SmallModelsAreDecidedInExactArithmetic) {
  struct Case {
    std::string name;
    std::string model;
    std::string status;
    double objective;  // NaN where the objective printed is None
    std::string exact;
  };
  const std::vector<std::string> solvers = {"scipy", "gurobi"};
  const double none = std::nan("");
  std::string twenty_switches =
      "range I = 1..20; dvar boolean x[I];\n"
      "minimize sum(i in I) x[i];\n"
      "subject to { odd: sum(i in I) 2 * x[i] == 21; }\n";
  const std::vector<Case> cases = {
      // s takes 1.2e-15 a unit off the cost through y, which HiGHS's tolerance counts as
      // nothing: its answer is s = 0 at a cost of 9, which the dual bound lets through, since
      // s has no upper bound of its own.
      {"a reduced cost within the solver's tolerance",
       "dvar float+ y; dvar float+ s;\nminimize 2*y;\n"
       "subject to { need: 6*s + 1e16*y >= 4.5e16; cap: 2.5*s <= 3e12; }\n",
       "optimal", 8.99856, "optimal"},
      // HiGHS would drop 1e-10 beside 1; the exact search needs no solver.
      {"a coefficient the solver would drop",
       "dvar float big in 0..1e12; dvar float small in 0..15;\nmaximize big + small;\n"
       "subject to { risk: 1e-10 * big + small <= 20; }\n",
       "optimal", 2e11, "optimal"},
      {"no whole point meets an odd sum",
       "dvar int a in 0..10; dvar int b in 0..10;\nminimize a + b;\n"
       "subject to { odd: 2*a + 4*b == 7; }\n",
       "infeasible", none, "infeasible"},
      {"a whole point beside a relaxation without an optimum",
       "dvar int+ a; dvar float+ x;\nmaximize x;\nsubject to { r: x - 3*a <= 0.5; }\n", "unbounded",
       none, "unbounded"},
      // 0.1 + 0.2 is not 0.3 in doubles: no point holds exactly, one holds within the tolerance.
      {"a point that holds within the tolerance only",
       "dvar float x in 0.1..0.1; dvar float y in 0.2..0.2;\nminimize x + y;\n"
       "subject to { total: x + y == 0.3; }\n",
       "optimal", 0.30000000000000004, "infeasible"},
      // Every branch's relaxation has a point until nearly every switch is fixed: the search
      // runs out of budget, and the solver's "infeasible", confirmed, stands.
      {"an odd sum of twenty switches, past the budget", twenty_switches, "infeasible", none,
       "None"},
      {"thirty-one columns, past the size",
       "range I = 1..31; dvar float+ x[I];\nminimize sum(i in I) x[i];\n"
       "subject to { forall(i in I) least: x[i] >= i; }\n",
       "optimal", 496, "None"},
      // Columns in no row take the bound their cost prefers, and do not count towards the size:
      // the search decides a + b over `even` alone.
      {"forty-one columns in no row, each at its best bound",
       "range P = 1..40; dvar float p[P] in -1..2; dvar int q in 0..3;\n"
       "dvar int a in 0..10; dvar int b in 0..10;\nminimize a + b - sum(i in P) p[i] + q;\n"
       "subject to { even: 2*a + 4*b == 6; }\n",
       "optimal", -78, "optimal"},
      // A column in no row whose cost gains without limit stays in the search, which finds the
      // model unbounded.
      {"a column in no row whose cost has no bound",
       "range P = 1..40; dvar float p[P] in 0..1; dvar int a in 0..10; dvar float+ free;\n"
       "minimize a - free;\nsubject to { least: 2*a >= 3; }\n",
       "unbounded", none, "unbounded"},
  };
  TempDir dir;
  const std::string probe = dir.write("probe.py", kExactProbe);
  // The programs run side by side.
  std::vector<core_test::Started> programs;
  for (size_t i = 0; i < cases.size(); ++i)
    for (const auto& solver : solvers) {
      const std::string path = dir.write("case" + std::to_string(i) + "_" + solver + ".py",
                                         compile(cases[i].model, std::nullopt, solver));
      std::vector<std::string> argv = {kPython, probe, path};
      programs.push_back(core_test::start_program(solver == "gurobi" ? with_stand_in(argv) : argv));
    }
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t s = 0; s < solvers.size(); ++s) {
      const Case& c = cases[i];
      const std::string what = c.name + " (" + solvers[s] + ")";
      const auto run =
          core_test::finish_program(programs[i * solvers.size() + s], core_test::kHangSeconds);
      ASSERT_FALSE(run.timed_out) << what;
      ASSERT_EQ(run.exit_code, 0) << what << "\n" << run.output;
      const Printed p = read_output(run.output);
      EXPECT_EQ(p.status, c.status) << what << "\n" << run.output;
      EXPECT_NE(run.output.find("\nexact " + c.exact + "\n"), std::string::npos) << what << "\n"
                                                                                 << run.output;
      if (std::isnan(c.objective)) {
        EXPECT_EQ(p.objective, "None") << what;
        EXPECT_TRUE(p.solution.empty()) << what << "\n" << run.output;
        continue;
      }
      EXPECT_NEAR(std::strtod(p.objective.c_str(), nullptr), c.objective,
                  1e-9 * std::max(1.0, std::fabs(c.objective)))
          << what << "\n"
          << run.output;
      EXPECT_EQ(export_test::printed_point_breaks(c.model, "", p), "") << what << "\n"
                                                                       << run.output;
    }
}
