// The exported programs answer for the model as written: they reach the optimum the window
// proves on models whose rows hold coefficients far apart, and their "optimal", "infeasible" and
// "unbounded" are claims about the model itself. Where a program cannot answer, its status names
// the row that stands in the way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "core_test_util.hpp"
#include "exported_program.hpp"
#include "oven_kitchens.hpp"
#include "tests/runs/market_split.hpp"
#include "velda/core/model_loading.hpp"
#include "velda/core/python_export.hpp"

using core_test::run_program;
using core_test::TempDir;
using export_test::compile;
using export_test::expect_agrees;
using export_test::kPython;
using export_test::Printed;
using export_test::program_command;
using export_test::read_output;
using export_test::with_stand_in;

namespace {

// Forty items, values near a million, two weight rows. HiGHS at its default relative gap of
// 1e-4 stops at 27828475, 1141 short of the optimum that CBC proves.
const std::string kWideKnapsackModel =
    "range Items = 1..40;\n"
    "float value[Items] = ...;\nfloat weight[1..2][Items] = ...;\nfloat capacity[1..2] = ...;\n"
    "dvar boolean take[Items];\n"
    "maximize sum(i in Items) value[i] * take[i];\n"
    "subject to {\n"
    "  forall(r in 1..2) fits: sum(i in Items) weight[r][i] * take[i] <= capacity[r];\n"
    "}\n";
const std::string kWideKnapsackData =
    "value = [1043103, 1024579, 1027713, 1011719, 1019595, 1003380, 1017948, 1035642,\n"
    "  1038110, 1040655, 1024455, 1027416, 1047085, 1031715, 1033854, 1008459, 1046322,\n"
    "  1027716, 1003282, 1008790, 1044965, 1025328, 1039238, 1017100, 1004698, 1048120,\n"
    "  1047286, 1025989, 1014378, 1010118, 1035634, 1012865, 1009509, 1027519, 1046349,\n"
    "  1042411, 1014714, 1016857, 1023828, 1045220];\n"
    "weight = [[79, 39, 72, 93, 20, 78, 93, 94, 20, 96, 38, 32, 79, 76, 99, 39, 84, 69, 28, 40,\n"
    "  79, 56, 99, 51, 97, 25, 62, 70, 97, 74, 62, 90, 52, 77, 44, 35, 78, 69, 95, 57],\n"
    "  [27, 42, 27, 28, 93, 24, 99, 83, 34, 44, 95, 42, 82, 81, 60, 75, 31, 38, 68, 79,\n"
    "  85, 74, 32, 58, 85, 64, 63, 94, 96, 67, 91, 99, 92, 69, 75, 60, 53, 40, 32, 61]];\n"
    "capacity = [1582, 1525];\n";

// A risk row whose coefficients (1e-9 and 3e-9, on amounts in the billions) sit at HiGHS's
// tolerance for dropping matrix entries: without the row, the solver would put 1.5e9 in
// bonds and 2.5e9 in stocks, where risk is 9 against its bound of 7.5.
const std::string kTinyCoefficientModel =
    "dvar float bonds in 0..5e9;\ndvar float stocks in 0..5e9;\n"
    "maximize 0.031 * bonds + 0.052 * stocks;\n"
    "subject to {\n"
    "  budget: bonds + stocks <= 4e9;\n"
    "  risk: 1e-9 * bonds + 3e-9 * stocks <= 7.5;\n"
    "}\n";

// A plant with a fixed cost of 1e9, linked to its output by a big-M of 1e9; buying costs 3e8
// a unit. Divided by 1e9, the link's coefficient of output fell to HiGHS's drop level, and both
// programs printed "optimal" 10: the plant not built and producing 5.
const std::string kPlantModel =
    "dvar boolean build;\ndvar float output in 0..10;\ndvar float+ buy;\n"
    "minimize 1e9 * build + 2 * output + 3e8 * buy;\n"
    "subject to {\n  demand: output + buy >= 5;\n  link: output <= 1e9 * build;\n}\n";

// Depots that serve only when open, through a big-M beside shipments of up to 500. With a
// big-M of 1e9 or 1e10, the divided link lost its shipments and the programs printed "optimal"
// 820 with no depot open.
std::string depots_model(const std::string& big_m) {
  return "{string} D = {\"north\", \"south\", \"east\"};\n"
         "{string} C = {\"c1\", \"c2\", \"c3\", \"c4\"};\n"
         "float fixed[D] = [2000, 1500, 1800];\nfloat demand[C] = [120, 80, 150, 60];\n"
         "float cost[D][C] = [[2, 4, 5, 3], [3, 2, 4, 6], [5, 3, 2, 2]];\n"
         "dvar boolean open[D];\ndvar float ship[D][C] in 0..500;\n"
         "minimize sum(d in D) fixed[d] * open[d] + sum(d in D, c in C) cost[d][c] * ship[d][c];\n"
         "subject to {\n"
         "  forall(c in C) serve: sum(d in D) ship[d][c] >= demand[c];\n"
         "  forall(d in D) link: sum(c in C) ship[d][c] <= " +
         big_m + " * open[d];\n}\n";
}

// Ovens that bake only when fired. With trays up to 10 and a big-M of 1e7, the divided link let
// HiGHS bake with every oven off, within its feasibility tolerance: "optimal" 30. With trays
// up to 1e8 and a big-M of 1e10, HiGHS takes an oven fired 1.5e-7 as off, within its
// integrality tolerance, and bakes 15 trays in it.
std::string bakery_model(const std::string& trays, const std::string& big_m) {
  return "range O = 1..3;\nfloat firecost[O] = [600, 600, 915];\n"
         "dvar boolean fire[O];\ndvar float bake[O] in 0.." +
         trays +
         ";\n"
         "minimize sum(o in O) (firecost[o] * fire[o] + 2 * bake[o]);\n"
         "subject to {\n  demand: sum(o in O) bake[o] >= 15;\n"
         "  forall(o in O) link: bake[o] <= " +
         big_m + " * fire[o];\n}\n";
}

// Kitchens, each with a demand of its own, met by its oven or by buying at 3000 a tray. HiGHS
// fires every oven 1.5e-7, within its integrality tolerance: an integer to settle per kitchen.
// Sixty of them take the search 181 solves.
std::string kitchens_model(int count) {
  return "range K = 1.." + std::to_string(count) +
         ";\ndvar boolean fire[K];\ndvar float bake[K] in 0..1e8;\n"
         "dvar float+ buy[K];\n"
         "minimize sum(k in K) ((600 + k) * fire[k] + 2 * bake[k] + 3000 * buy[k]);\n"
         "subject to {\n  forall(k in K) demand: bake[k] + buy[k] >= 15;\n"
         "  forall(k in K) link: bake[k] <= 1e10 * fire[k];\n}\n";
}

// A budget row whose coefficients are 3.75e9 apart; storage is limited by it alone. Divided by
// 1.5e7, storage's coefficient fell to the drop level and both programs printed "unbounded".
const std::string kBudgetModel =
    "dvar int servers in 2..10;\ndvar float+ storageMB;\n"
    "maximize 7.5e6 * servers + 0.005 * storageMB;\n"
    "subject to {\n  budget: 1.5e7 * servers + 0.004 * storageMB <= 1.2e8;\n}\n";

// The same with storage also bounded: the SciPy program printed a broken budget, the gurobipy
// program "optimal" 1.6e8.
const std::string kBoundedBudgetModel =
    "dvar int servers in 2..10;\ndvar float storageMB in 0..2e10;\n"
    "maximize 7.5e6 * servers + 0.005 * storageMB;\n"
    "subject to {\n  budget: 1.5e7 * servers + 0.004 * storageMB <= 1.2e8;\n}\n";

// An equality of big coefficients beside an ordinary one. Divided by 1e9, it asked for 3.5
// whole tanks, and both programs printed "infeasible".
const std::string kTanksModel =
    "dvar int tanks in 0..10;\ndvar float spill in 0..1e9;\n"
    "minimize 100 * tanks + spill;\n"
    "subject to {\n  hold: 1e9 * tanks + spill == 3.5e9 + 7;\n}\n";

// No whole value meets the equality; HiGHS's integrality tolerance takes 1e-10 as whole. Divided
// by 1e10, the row was met by x = 0, and both programs printed "optimal" 0.
const std::string kNoWholeValueModel =
    "dvar int x in 0..10;\ndvar float+ w;\nmaximize w;\n"
    "subject to {\n  1e10 * x == 1;\n  w <= x;\n}\n";

// HiGHS hands back n = 0, whole, beside y = 0, outside y's bounds; with n fixed at 0 there is
// no point. The programs printed an error: their search branched only on integers not whole.
const std::string kWholeIntegerBrokenRowModel =
    "dvar int n in 0..5;\ndvar float y in 8..1e12;\nminimize 100 * n + y;\n"
    "subject to {\n  tie: 1e7 * n - y == 0;\n}\n";

// Infeasible: HiGHS takes b = 2e-8 as whole, and in the branch b <= 0 it still leaves b at 2e-8,
// outside the branch's bounds. The programs printed an error for that branch.
const std::string kIntegerOutsideItsBranchModel =
    "dvar int b in -1..1;\ndvar float y in 0..1;\nminimize y;\n"
    "subject to {\n  r: y - 1e8 * b == 2;\n}\n";

// A depot that ships only when open, and then at least minShip, as one ranged big-M row. HiGHS
// opens it 9.5e-7, within its integrality tolerance; rounded, the point ships 950 with the depot
// shut, 950 past the row's upper bound of 0. The tolerance counted the far bound, about 1e9,
// and the programs printed "optimal" 1900.
const std::string kRangedDepotModel =
    "float minShip = 100;\ndvar boolean open;\ndvar float ship in 0..2000;\ndvar float+ buy;\n"
    "minimize 4000 * open + 2 * ship + 10 * buy;\n"
    "subject to {\n  demand: ship + buy >= 950;\n"
    "  depot: minShip - 1e9 <= ship - 1e9 * open <= 0;\n}\n";

// Fees below 1: lifted to a largest coefficient of 1, the row's bound became 1.125e20, which
// Gurobi (and the stand-in, through HiGHS) takes as no bound at all; the gurobipy program
// printed an error where the SciPy program, which keeps lifted bounds below that, gave the
// optimum.
const std::string kFeesModel =
    "dvar float a in 0..6e19;\ndvar float h in 0..6e19;\ndvar float s in 0..6e19;\n"
    "maximize 0.035 * a + 0.06 * h + 0.09 * s;\n"
    "subject to {\n  fees: 0.03 * a + 0.05 * h + 0.08 * s <= 9e18;\n}\n";

// A value the row asks for to a thousandth, on a large amount: the objective of the printed
// point is 0.0075, and a value tidied to 5000000 would print 0.
const std::string kThousandthModel =
    "dvar float+ x;\nminimize 2.5 * x - 12500000;\nsubject to {\n  need: x >= 5000000.003;\n}\n";

// Fees up to 9e18 beside a whole column: the optimum, 2.209e20 at k = 0, has a value and an
// objective past the 1e20 that solvers take as infinite for a bound.
const std::string kFeesBesideAWholeColumnModel =
    "dvar float+ a;\ndvar float+ h;\ndvar int+ k;\nmaximize 0.7 * a + 1.3 * h + k;\n"
    "subject to {\n  fees: 0.03 * a + 0.05 * h + 0.08 * k <= 9e18;\n  mix: a - 2 * h == 0;\n"
    "  kk: k <= 5;\n}\n";

struct WindowCase {
  std::string name;
  std::string model;
  std::string data;
  std::string status;  // what the window's solve proves
  double objective;    // its objective, NaN without one
};

// How far a printed objective may be from the expected one.
double objective_slack(double objective) {
  return std::max(1e-3, 1e-9 * std::fabs(objective));
}

const std::vector<WindowCase>& window_cases() {
  const double none = std::numeric_limits<double>::quiet_NaN();
  static const std::vector<WindowCase> cases = {
      {"knapsack stopping inside the default gap", kWideKnapsackModel, kWideKnapsackData, "optimal",
       27829616.0},
      {"row of tiny coefficients on large amounts", kTinyCoefficientModel, "", "optimal",
       160750000.0},
      {"plant behind a big-M of 1e9", kPlantModel, "", "optimal", 1000000010.0},
      {"depots behind a big-M of 1e9", depots_model("1e9"), "", "optimal", 2980.0},
      {"depots behind a big-M of 1e10", depots_model("1e10"), "", "optimal", 2980.0},
      {"ovens behind a big-M of 1e7", bakery_model("10", "1e7"), "", "optimal", 1230.0},
      {"ovens fired within the integrality tolerance", bakery_model("1e8", "1e10"), "", "optimal",
       630.0},
      {"budget row of coefficients far apart", kBudgetModel, "", "optimal", 127500000.0},
      {"budget row with storage bounded", kBoundedBudgetModel, "", "optimal", 116250000.0},
      {"equality of big coefficients", kTanksModel, "", "optimal", 500000307.0},
      {"equality no whole value meets", kNoWholeValueModel, "", "infeasible", none},
      {"sixty kitchens, each oven within tolerance", kitchens_model(60), "", "optimal", 39630.0},
      {"whole integer beside a column outside its bounds", kWholeIntegerBrokenRowModel, "",
       "optimal", 10000100.0},
      {"integer left outside its branch's bounds", kIntegerOutsideItsBranchModel, "", "infeasible",
       none},
      {"ranged big-M row", kRangedDepotModel, "", "optimal", 5900.0},
      {"fees row lifted up to the solvers' infinity", kFeesModel, "", "optimal", 1.0425e19},
      {"twelve kitchens of three ovens behind a big-M of 1e10", core_test::OVEN_KITCHENS_MODEL,
       core_test::oven_kitchens_data(12), "optimal", core_test::oven_kitchens_optimum(12)},
      // Each kitchen fires its oven at 600 + k and bakes 15, against 45000 for buying them.
      {"two hundred kitchens, each oven within tolerance", kitchens_model(200), "", "optimal",
       146100.0},
      {"value asked for to a thousandth on a large amount", kThousandthModel, "", "optimal",
       0.0075},
      {"fees up to 9e18 beside a whole column", kFeesBesideAWholeColumnModel, "", "optimal",
       2.7 * 9e18 / 0.11},
  };
  return cases;
}

}  // namespace

// Both programs give the window's answer, to the unit, on every kind of row: neither a search
// stopped at the solver's default gap, nor a point found with a coefficient dropped or an
// integer taken as whole within a tolerance. What they print is a point of the model as
// written, with the objective of the values printed.
TEST(Export, ProgramsGiveTheAnswerTheWindowProves) {
  TempDir dir;
  const auto& cases = window_cases();
  const std::vector<std::string> solvers = {"scipy", "gurobi"};
  // The programs run side by side; each is given a deadline.
  std::vector<core_test::Started> programs;
  for (size_t i = 0; i < cases.size(); ++i)
    for (const auto& solver : solvers) {
      std::string path = dir.write("case" + std::to_string(i) + "_" + solver + ".py",
                                   compile(cases[i].model, cases[i].data, solver));
      programs.push_back(core_test::start_program(program_command(solver, path)));
    }
  for (size_t i = 0; i < cases.size(); ++i) {
    const WindowCase& c = cases[i];
    auto expected = core_test::solve_text_in_child(c.model, c.data, core_test::kHangSeconds);
    ASSERT_EQ(expected["status"], c.status) << c.name << "\n" << expected.dump();
    if (c.status == "optimal") {
      ASSERT_NEAR(expected["objective_value"].get<double>(), c.objective,
                  objective_slack(c.objective))
          << c.name;
    }
    for (size_t s = 0; s < solvers.size(); ++s) {
      std::string what = c.name + " (" + solvers[s] + ")";
      auto run =
          core_test::finish_program(programs[i * solvers.size() + s], core_test::kHangSeconds);
      ASSERT_FALSE(run.timed_out) << what;
      ASSERT_EQ(run.exit_code, 0) << what << "\n" << run.output;
      Printed p = read_output(run.output);
      expect_agrees(p, expected, what);
      if (c.status != "optimal") continue;
      EXPECT_NEAR(std::strtod(p.objective.c_str(), nullptr), c.objective,
                  objective_slack(c.objective))
          << what;
      EXPECT_EQ(export_test::printed_point_breaks(c.model, c.data, p), "") << what << "\n"
                                                                           << run.output;
    }
  }
}

// The time limit is a constant at the top of each program, for the user to change, and it
// counts from the first solve, which it cuts too. Only a solve it cuts short prints "feasible",
// with its best point, which holds; one cut before it has a point says so. None lifts the limit;
// a value that is not a number of seconds is named in one status line.
TEST(Export, TheTimeLimitAtTheTopOfTheProgramCoversEverySolve) {
  struct Case {
    std::string name;
    std::string model;
    std::string data;
    std::string limit;
    std::string status;
    // A program that keeps its limit ends well within this; the market split alone runs on
    // for many minutes.
    int deadline = core_test::kHangSeconds;
  };
  const std::string kLimitFault =
      "error: TIME_LIMIT must be None or a number of seconds, 0 or "
      "more, not ";
  const std::vector<Case> cases = {
      {"market split in two seconds", runs_test::MARKET_SPLIT_MODEL,
       runs_test::market_split_data(4, 34, 3), "2", "feasible", 30},
      {"twelve kitchens in no time", kitchens_model(12), "", "0",
       "error: no point that holds was found within the time limit (TIME_LIMIT = 0 s)"},
      {"knapsack in no time", kWideKnapsackModel, kWideKnapsackData, "0",
       "error: no point that holds was found within the time limit (TIME_LIMIT = 0 s)"},
      {"sixty kitchens without a limit", kitchens_model(60), "", "None", "optimal"},
      {"a limit written as text", kitchens_model(12), "", "\"5\"", kLimitFault + "'5'"},
      {"a limit written as a truth value", kitchens_model(12), "", "True", kLimitFault + "True"},
      {"a negative limit", kitchens_model(12), "", "-1", kLimitFault + "-1"},
  };
  const std::string kDefault = "\nTIME_LIMIT = 600\n";
  const std::vector<std::string> solvers = {"scipy", "gurobi"};
  TempDir dir;
  // The programs run side by side; each is given a deadline.
  std::vector<core_test::Started> programs;
  for (size_t i = 0; i < cases.size(); ++i)
    for (const auto& solver : solvers) {
      std::string program = compile(cases[i].model, cases[i].data, solver);
      size_t at = program.find(kDefault);
      ASSERT_NE(at, std::string::npos) << solver;
      ASSERT_LT(at, program.find("\ndef ")) << solver << ": the limit is not at the top";
      program.replace(at, kDefault.size(), "\nTIME_LIMIT = " + cases[i].limit + "\n");
      std::string path = dir.write("limit" + std::to_string(i) + "_" + solver + ".py", program);
      programs.push_back(core_test::start_program(program_command(solver, path)));
    }
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t s = 0; s < solvers.size(); ++s) {
      const Case& c = cases[i];
      std::string what = c.name + " (" + solvers[s] + ")";
      auto run = core_test::finish_program(programs[i * solvers.size() + s], c.deadline);
      ASSERT_FALSE(run.timed_out) << what;
      ASSERT_EQ(run.exit_code, 0) << what << "\n" << run.output;
      Printed p = read_output(run.output);
      EXPECT_EQ(p.status, c.status) << what << "\n" << run.output;
      if (p.objective == "None") {
        EXPECT_TRUE(p.solution.empty()) << what << "\n" << run.output;
        continue;
      }
      EXPECT_EQ(export_test::printed_point_breaks(c.model, c.data, p), "") << what << "\n"
                                                                           << run.output;
    }
}

// Gurobi is asked for a zero gap; its default, 1e-4, would let it call a gap-limited answer
// optimal.
TEST(GurobipyExport, ProgramAsksForAZeroGap) {
  TempDir dir;
  std::string path =
      dir.write("knapsack_gurobi.py", compile(kWideKnapsackModel, kWideKnapsackData, "gurobi"));
  std::string probe = dir.write("probe.py",
                                "import runpy, sys\n"
                                "g = runpy.run_path(sys.argv[1])\n"
                                "print('MIPGap', g['_model'].Params.MIPGap)\n");
  auto run = run_program(with_stand_in({kPython, probe, path}));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("\nMIPGap 0\n"), std::string::npos) << run.output;
}

// Where a program cannot answer for the model as written, its status names the row, by its
// name or by its number among the model's constraints (those that hold no variable count too),
// and no point follows. The SciPy program knows which coefficients HiGHS drops, and says so
// before solving: 1e-25 beside 1, which no power of two brings within what HiGHS takes. A row of
// 1e-10 beside 1 reaches the solver in units where neither is dropped, and both programs answer
// it: its optimum is 1.9e11 + 1 (big at 1.9e11, small at 1), or 2e11 with small at 0. These
// models are small enough for the programs' search in exact arithmetic, which answers them
// (exact_search_programs_test.cpp); here it has no budget, as on a model past its size.
TEST(Export, ProgramsNameTheRowTheyCannotAnswerFor) {
  struct Case {
    std::string name;
    std::string solver;
    std::string model;
    std::string status;
    std::string objective;
  };
  const std::string vars =
      "range E = 1..0;\ndvar float big in 0..1e12;\ndvar float small in 0..15;\n"
      "maximize big + small;\n";
  auto named = [&](const std::string& c) {
    return vars + "subject to { risk: " + c + " * big + small <= 20; }";
  };
  auto third = [&](const std::string& c) {
    return vars + "subject to { small >= 1; sum(i in E) big >= 0; -" + c +
           " * big - small >= -20; }";
  };
  const std::vector<Case> cases = {
      {"named row", "scipy", named("1e-25"),
       "error: the solver would drop a coefficient of risk: 1e-25 beside 1.0", "None"},
      {"unnamed row after one without variables", "scipy", third("1e-25"),
       "error: the solver would drop a coefficient of unnamed constraint 3: 1e-25 beside 1.0",
       "None"},
  };
  const std::vector<Case> answered = {
      {"named row", "scipy", named("1e-10"), "optimal", "200000000000.0"},
      {"named row", "gurobi", named("1e-10"), "optimal", "200000000000.0"},
      {"unnamed row after one without variables", "scipy", third("1e-10"), "optimal",
       "190000000001.0"},
      {"unnamed row after one without variables", "gurobi", third("1e-10"), "optimal",
       "190000000001.0"},
  };
  TempDir dir;
  for (const auto* table : {&cases, &answered})
    for (const auto& c : *table) {
      std::string what = c.name + " (" + c.solver + ")";
      std::string path = dir.write(
          "case.py", export_test::without_exact_search(compile(c.model, std::nullopt, c.solver)));
      auto run = run_program(program_command(c.solver, path));
      ASSERT_EQ(run.exit_code, 0) << what << "\n" << run.output;
      Printed p = read_output(run.output);
      EXPECT_EQ(p.status, c.status) << what << "\n" << run.output;
      EXPECT_EQ(p.objective, c.objective) << what;
      EXPECT_EQ(p.solution.empty(), c.objective == "None") << what << "\n" << run.output;
    }
}

// HiGHS refuses a coefficient above 1e15, which a model may hold up to 1e20: such a row reaches
// it brought down to that size, so the SciPy program answers as the window does, rather than
// taking HiGHS's refusal for an infeasible model.
TEST(Export, ScipyProgramTakesCoefficientsAboveWhatHighsTakes) {
  const std::string model =
      "dvar float x in 0..9;\nminimize x + 1;\nsubject to { far: 1e16 * x >= 5; }\n";
  auto expected = core_test::solve_text_in_child(model, "", core_test::kHangSeconds);
  ASSERT_EQ(expected["status"], "optimal") << expected.dump();
  TempDir dir;
  auto run = run_program({kPython, dir.write("far.py", compile(model, std::nullopt, "scipy"))});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  expect_agrees(read_output(run.output), expected, "coefficient 1e16");
}
