// The window's "optimal" and "feasible" are claims about the model as written: the point the
// result prints meets every row and bound, "infeasible" holds for models with big-M rows, and a
// row bound up to 1e20 stays a bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "core_test_util.hpp"
#include "printed_point.hpp"
#include "velda/core/model_loading.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"

using core_test::printed_point_breaks;
using nlohmann::ordered_json;

namespace {

std::string ovens(const std::string& big_m) {
  return "range O = 1..3;\nfloat firecost[O] = [600, 600, 915];\n"
         "dvar boolean fire[O];\ndvar float+ bake[O];\n"
         "minimize sum(o in O) (firecost[o] * fire[o] + 2 * bake[o]);\n"
         "subject to {\n  demand: sum(o in O) bake[o] >= 15;\n"
         "  forall(o in O) link: bake[o] <= " +
         big_m + " * fire[o];\n}\n";
}

std::string trucks(const std::string& big_m) {
  return "dvar int+ trucks;\ndvar float+ load;\nminimize 500 * trucks + load;\n"
         "subject to {\n  need: load >= 25;\n  cap: load <= " +
         big_m + " * trucks;\n}\n";
}

// Three kitchens of three ovens each; firing the cheapest oven of each kitchen is the optimum:
// 600 + 2*15, 590 + 2*17 and 600 + 2*19, that is 1892.
std::string kitchens(const std::string& big_m) {
  return "int n = 3;\nrange K = 1..n;\nrange O = 1..3;\n"
         "float fireCost[K][O] = [[600, 600, 915], [610, 590, 915], [600, 605, 900]];\n"
         "float need[K] = [15, 17, 19];\n"
         "dvar boolean fire[K][O];\ndvar float+ bake[K][O];\n"
         "minimize sum(k in K, o in O) (fireCost[k][o] * fire[k][o] + 2 * bake[k][o]);\n"
         "subject to {\n  forall(k in K) demand: sum(o in O) bake[k][o] >= need[k];\n"
         "  forall(k in K, o in O) link: bake[k][o] <= " +
         big_m + " * fire[k][o];\n}\n";
}

// n kitchens of three ovens, fire costs within 5 of 600, 600 and 915 and needs from 15 to 19,
// the same for the same n. The kitchens share nothing, and a kitchen bakes its need at 2 a tray
// whichever ovens it fires, so its optimum fires its cheapest oven alone.
int kitchen_fire_cost(int k, int o) {
  static const int base[3] = {600, 600, 915};
  return base[o] + (5 * k + 4 * o) % 11 - 5;
}
int kitchen_need(int k) {
  return 15 + (2 * k + 1) % 5;
}
std::string many_kitchens(int n, const std::string& big_m) {
  std::string cost, need;
  for (int k = 1; k <= n; ++k) {
    cost += std::string(k > 1 ? ", " : "") + "[" + std::to_string(kitchen_fire_cost(k, 0)) + ", " +
            std::to_string(kitchen_fire_cost(k, 1)) + ", " +
            std::to_string(kitchen_fire_cost(k, 2)) + "]";
    need += (k > 1 ? ", " : "") + std::to_string(kitchen_need(k));
  }
  return "int n = " + std::to_string(n) +
         ";\nrange K = 1..n;\nrange O = 1..3;\n"
         "float fireCost[K][O] = [" +
         cost + "];\nfloat need[K] = [" + need +
         "];\n"
         "dvar boolean fire[K][O];\ndvar float+ bake[K][O];\n"
         "minimize sum(k in K, o in O) (fireCost[k][o] * fire[k][o] + 2 * bake[k][o]);\n"
         "subject to {\n  forall(k in K) demand: sum(o in O) bake[k][o] >= need[k];\n"
         "  forall(k in K, o in O) link: bake[k][o] <= " +
         big_m + " * fire[k][o];\n}\n";
}
double many_kitchens_optimum(int n) {
  double total = 0;
  for (int k = 1; k <= n; ++k)
    total += std::min({kitchen_fire_cost(k, 0), kitchen_fire_cost(k, 1), kitchen_fire_cost(k, 2)}) +
             2.0 * kitchen_need(k);
  return total;
}

// a = 2h spends 0.11 of the fees per h and earns 2.7: the optimum is 2.7 * 9e18 / 0.11 with
// k = 0, and a of 1.6e20 lies past the numbers CBC takes as finite (it calls the model
// unbounded).
std::string fees(const std::string& objective) {
  return "dvar float+ a;\ndvar float+ h;\ndvar int+ k;\n" + objective +
         ";\nsubject to {\n  fees: 0.03 * a + 0.05 * h + 0.08 * k <= 9e18;\n"
         "  mix: a - 2 * h == 0;\n  kk: k <= 5;\n}\n";
}

// CBC takes the truck as whole at 2.5e-17 even with its tightest integer tolerance.
const std::string kTruckPastResolution =
    "dvar boolean truck;\ndvar float+ load;\nminimize 500 * truck + load;\n"
    "subject to {\n  need: load >= 25;\n  cap: load <= 1e18 * truck;\n}\n";

// The tie of the first case past what an integer tolerance resolves: b = 0 leaves y at 0 below
// its floor and b = 1 puts it at 1e18 past its bound, so no point holds. CBC takes b as whole at
// 1.5e-17; y's bound through the tie holds b at 0, and the relaxation then has no point either.
const std::string kTiePastResolution =
    "dvar boolean b;\ndvar float y in 0..1e8;\nminimize y;\n"
    "subject to {\n  floor15: y >= 15;\n  tie: y == 1e18 * b;\n}\n";

}  // namespace

// Each model is solved as the window solves it, and each printed point is checked here against
// the model. The first ones were answered wrongly by CBC's point or CBC's "infeasible"; the
// last ones are ordinary models whose answers stay as they were.
TEST(CheckedPoint, AnswersHoldForTheModelAsWritten) {
  struct Case {
    std::string name;
    std::string model;
    std::string status;
    double objective;  // NaN without one
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      // CBC's preprocessing hands back a point that breaks the tie by 15
      {"boolean tied to a floor by 1e10",
       "dvar boolean b;\ndvar float y in 0..1e8;\nminimize y;\n"
       "subject to {\n  floor15: y >= 15;\n  tie: y == 1e10 * b;\n}\n",
       "infeasible", none},
      // both ovens off, which leaves no oven for the presold trays; the relaxation fires both
      // at 5/6 and CBC's preprocessing printed "optimal" 16 with them off
      {"two ovens on a 5 kW generator",
       "range O = 1..2;\ndvar boolean fire[O];\ndvar float+ trays;\nminimize 2 * trays;\n"
       "subject to {\n  together: fire[1] == fire[2];\n"
       "  generator: sum(o in O) 3 * fire[o] <= 5;\n  link: trays <= 1e7 * fire[1];\n"
       "  presold: trays >= 8;\n}\n",
       "infeasible", none},
      // CBC called these infeasible at its default integer tolerance
      {"three ovens behind 1e9", ovens("1e9"), "optimal", 630},
      {"three ovens behind 1e10", ovens("1e10"), "optimal", 630},
      {"three ovens behind 1e14", ovens("1e14"), "optimal", 630},
      {"trucks behind 1e10", trucks("1e10"), "optimal", 525},
      {"trucks behind 1e12", trucks("1e12"), "optimal", 525},
      // past what an integer tolerance resolves: with the truck fired (load 25, 525), load is
      // at most 525 in any point as good, and with 525 in place of 1e18 CBC resolves the cap;
      // with the truck unfired the cap leaves no load for the need, so 525 is the optimum
      {"truck behind 1e18", kTruckPastResolution, "optimal", 525},
      {"trucks behind 1e18", trucks("1e18"), "optimal", 525},
      // no point that holds, confirmed
      {"tie past what a tolerance resolves", kTiePastResolution, "infeasible", none},
      // CLP takes a row bound from 1e15 up as none
      {"row bound of 1e15", "dvar float+ x;\nmaximize x;\nsubject to {\n  r: x <= 1e15;\n}\n",
       "optimal", 1e15},
      {"row bound of 1e15 beside an integer",
       "dvar float+ x;\ndvar int+ n;\nmaximize x + n;\nsubject to {\n  r: 2 * x <= 3e15;\n"
       "  n <= 3;\n}\n",
       "optimal", 1.5e15 + 3},
      // a continuous value near 0 that a row needs
      {"row of 1e16 on a tiny amount",
       "dvar float x in 0..9;\nminimize x + 1;\nsubject to {\n  far: 1e16 * x >= 5;\n}\n",
       "optimal", 1 + 5e-16},
      // ordinary models
      {"ranged rows",
       "dvar float x;\ndvar float y;\nminimize 2 * x + y;\n"
       "subject to {\n  1 <= x - y <= 3;\n  5 >= x + y >= 2;\n  y >= 0;\n}\n",
       "optimal", 3.5},
      {"ranged row up to 9e19",
       "dvar float x;\nmaximize 2 * x;\nsubject to {\n  r: -3 <= x - 1 <= 9e19;\n}\n", "optimal",
       1.8e20 + 2},
      {"large column bounds",
       "dvar float x in -1e19..1e19;\ndvar int n in 0..1e9;\nmaximize x - n;\n"
       "subject to {\n  x + n <= 1e19;\n}\n",
       "optimal", 1e19},
      {"big-M with an optimum at the default tolerance",
       "dvar boolean open;\ndvar float ship in 0..500;\nminimize 1000 * open + 2 * ship;\n"
       "subject to {\n  need: ship >= 120;\n  link: ship <= 1e6 * open;\n}\n",
       "optimal", 1240},
      {"unbounded integer model",
       "dvar int+ n;\ndvar float+ y;\nmaximize n + y;\nsubject to {\n  n - y >= 1;\n}\n",
       "unbounded", none},
      {"unbounded integer model along an equality",
       "dvar int+ n;\ndvar float+ y;\nmaximize y;\nsubject to {\n  y - 2 * n == 0;\n}\n",
       "unbounded", none},
      {"unbounded linear program with rows on both sides",
       "dvar float+ x;\ndvar float+ y;\nmaximize x;\n"
       "subject to {\n  x - y >= 0;\n  y <= 3;\n  x + y >= 10;\n}\n",
       "unbounded", none},
      {"linear program with its optimum past 1e20",
       "dvar float+ a;\ndvar float+ h;\nmaximize 0.7 * a + 1.3 * h;\n"
       "subject to {\n  fees: 0.03 * a + 0.05 * h <= 9e18;\n  mix: a - 2 * h == 0;\n}\n",
       "optimal", 2.7 * 9e18 / 0.11},
      {"infeasible integer model",
       "dvar boolean b[1..3];\nmaximize b[1];\n"
       "subject to {\n  b[1] + b[2] >= 1.5;\n  b[2] + b[3] <= 0;\n}\n",
       "infeasible", none},
  };
  for (const auto& c : cases) {
    ordered_json r = core_test::solve_text_in_child(c.model, "", core_test::kHangSeconds);
    EXPECT_EQ(r["status"], c.status) << c.name << "\n" << r.dump();
    if (c.status != "optimal") {
      EXPECT_TRUE(r["objective_value"].is_null()) << c.name;
      EXPECT_TRUE(r["solution"].empty()) << c.name;
      continue;
    }
    if (r["status"] != "optimal") continue;
    EXPECT_NEAR(r["objective_value"].get<double>(), c.objective,
                1e-9 * std::max(1.0, std::fabs(c.objective)))
        << c.name;
    EXPECT_EQ(printed_point_breaks(c.model, r), "") << c.name << "\n" << r.dump();
    EXPECT_EQ(r["message"], "Optimal solution found.") << c.name;
  }
}

// Answers the solver got wrong where its numbers run out, each against a reference worked out
// by hand and the test's own evaluation of the printed point. Where the window cannot give the
// optimum, it says what it knows: an error naming the row a point breaks, or the limit of 1e20
// that a value reached; never "infeasible" or "unbounded" for a model with an optimum.
TEST(CheckedPoint, AnswersWhereTheSolversNumbersRunOut) {
  struct Case {
    std::string name;
    std::string model;
    double optimum;                        // the model's optimum
    std::string error_start;               // the message of an error the window may give instead
    std::map<std::string, double> values;  // printed values the optimum fixes
  };
  const std::string limit_error =
      "The solver failed: it called the model unbounded, but no direction improves the "
      "objective without limit: the value of x reached the solver's limit of 1e20";
  const double fees_optimum = 2.7 * 9e18 / 0.11;
  const std::vector<Case> cases = {
      // CBC's first search says infeasible; the careful one fires an oven at 1.7e-13 (1e14) or
      // less, which carries a whole kitchen's bake. Firing it gives a point that holds; any point
      // as good bakes at most half its objective in an oven, and with that in place of the
      // big-M CBC resolves each link
      {"kitchens behind 1e14", kitchens("1e14"), 1892, "", {}},
      {"kitchens behind 1e15", kitchens("1e15"), 1892, "", {}},
      {"kitchens behind 1e17", kitchens("1e17"), 1892, "", {}},
      // the careful search's point holds, but fires a dearer oven (1912)
      {"kitchens behind 1e16", kitchens("1e16"), 1892, "", {}},
      // both searches call these infeasible; a point that holds comes from the relaxation's
      {"kitchens behind 1e18", kitchens("1e18"), 1892, "", {}},
      {"kitchens behind 1e19", kitchens("1e19"), 1892, "", {}},
      // maximized: y[3] alone (573 + 5 * 32) is the optimum, y[2] alone costs 831 + 3 * 16 and
      // y[1] opens nothing. CBC's searches named link1; started from a point with y[2] and y[3]
      // that holds, a maximizing search called that point optimal (-1452)
      {"three depots maximized behind 1e15",
       "dvar boolean y[1..3];\ndvar float+ x[1..4];\n"
       "maximize -(123*y[1] + 831*y[2] + 573*y[3] + 3*x[1] + 2*x[2] + 5*x[3] + 2*x[4]);\n"
       "subject to {\n  need1: x[1] + x[2] + 2*x[3] >= 12;\n"
       "  need2: 2*x[1] + x[2] + x[3] + x[4] >= 32;\n  link1: x[1] <= 1e15 * y[2];\n"
       "  link2: x[2] <= 1e15 * y[2];\n  link3: x[3] <= 1e15 * y[3];\n"
       "  link4: x[4] <= 1e15 * y[2];\n}\n",
       -733,
       "",
       {{"y[3]", 1}, {"y[2]", 0}, {"x[3]", 32}}},
      // 5000000.003 is within a rounding error of 5000000, which would print an optimum of 0
      // where it is 0.0075 (in doubles, 0.0074999984)
      {"a value near a whole number that the objective counts",
       "dvar float+ x;\nminimize 2.5 * x - 12500000;\nsubject to {\n  need: x >= 5000000.003;\n}\n",
       2.5 * 5000000.003 - 12500000,
       "",
       {{"x", 5000000.003}}},
      // whole numbers past what a long long holds
      {"integer at 1e19",
       "dvar int+ n;\nmaximize n;\nsubject to {\n  r: n <= 1e19;\n}\n",
       1e19,
       "",
       {{"n", 1e19}}},
      {"integer at -1e19",
       "dvar int n in -1e19..0;\ndvar float+ y;\nminimize n + y;\n"
       "subject to {\n  r: y - n >= 0.5;\n}\n",
       -1e19,
       "",
       {{"n", -1e19}}},
      // CBC calls these unbounded; with `a` and `h` in larger units it solves the fees
      {"fees past 1e20, maximized", fees("maximize 0.7 * a + 1.3 * h + k"), fees_optimum, "", {}},
      {"fees past 1e20, minimized", fees("minimize -0.7 * a - 1.3 * h - k"), -fees_optimum, "", {}},
      // past the limit in the relaxation too, where no unit helps
      {"linear program with its optimum at 9e25",
       "dvar float+ x;\nmaximize x;\nsubject to {\n  r: 1e-6 * x <= 9e19;\n}\n",
       9e25,
       limit_error,
       {}},
      {"integer model with its optimum at 9e31",
       "dvar float+ x;\ndvar int+ k;\nmaximize x + k;\n"
       "subject to {\n  r: 1e-12 * x <= 9e19;\n  k <= 2;\n}\n",
       9e31,
       limit_error,
       {}},
  };
  for (const auto& c : cases) {
    ordered_json r = core_test::solve_text_in_child(c.model, "", core_test::kHangSeconds);
    const std::string message = r.value("message", "");
    if (r["status"] == "error" && !c.error_start.empty()) {
      EXPECT_EQ(message.substr(0, c.error_start.size()), c.error_start) << c.name;
      EXPECT_TRUE(r["objective_value"].is_null()) << c.name;
      EXPECT_TRUE(r["solution"].empty()) << c.name;
      continue;
    }
    EXPECT_EQ(r["status"], "optimal") << c.name << "\n" << r.dump();
    if (r["status"] != "optimal") continue;
    EXPECT_NEAR(r["objective_value"].get<double>(), c.optimum,
                1e-9 * std::max(1.0, std::fabs(c.optimum)))
        << c.name;
    EXPECT_EQ(printed_point_breaks(c.model, r), "") << c.name << "\n" << r.dump();
    for (const auto& [name, value] : c.values)
      EXPECT_NEAR(r["solution"][name].get<double>(), value, 1e-12 * std::fabs(value))
          << c.name << " " << name;
  }
}

// Where CBC's searches prove no answer (the careful point breaks the link, or both searches say
// infeasible), a point that holds is still known (the solver's integers moved to the side that
// meets the row its point broke, the continuous columns solved again), and on a model this small
// the certificate's own search, every bound of it proved, shows that point optimal: never the
// error naming the row, and never "infeasible".
TEST(CheckedPoint, AKnownPointThatHoldsIsTheAnswerWhereNoSearchProvesOne) {
  struct Case {
    std::string name;
    std::string kind;  // the integer's declaration
  };
  const std::vector<Case> cases = {
      {"boolean oven behind 1e18 (the careful point breaks the link)", "dvar boolean fire;"},
      {"whole oven count behind 1e18 (both searches say infeasible)", "dvar int+ fire;"},
  };
  for (const auto& c : cases) {
    const std::string model =
        c.kind +
        "\ndvar float+ bake;\nminimize 500 * fire;\n"
        "subject to {\n  need: bake >= 15;\n  link: bake <= 1e18 * fire;\n}\n";
    ordered_json r = core_test::solve_text_in_child(model, "", core_test::kHangSeconds);
    ASSERT_EQ(r["status"], "optimal") << c.name << "\n" << r.dump();
    EXPECT_EQ(r["objective_value"], 500.0) << c.name;
    EXPECT_EQ(r["solution"]["fire"], 1) << c.name;
    EXPECT_EQ(printed_point_breaks(model, r), "") << c.name << "\n" << r.dump();
    EXPECT_EQ(r["stats"]["best_bound"], 500.0) << c.name;
    EXPECT_EQ(r["message"], "Optimal solution found.") << c.name;
  }
}

// Kitchens with links of their own, as many as a user's plant has: the optimum at every size,
// where CBC's searches said infeasible (1e18), named a link whose oven they took as unfired at
// 1e-16 (1e16), or printed a point that fires dearer ovens (twelve at 1e16: 7606 for 7578).
TEST(CheckedPoint, IndependentKitchensAtTheirOptimum) {
  struct Case {
    int n;
    std::string big_m;
  };
  const std::vector<Case> cases = {
      {12, "1e16"}, {12, "1e18"}, {60, "1e16"}, {200, "1e16"}, {200, "1e18"}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.n) + " kitchens behind " + c.big_m;
    const std::string model = many_kitchens(c.n, c.big_m);
    ordered_json r = core_test::solve_text_in_child(model, "", core_test::kHangSeconds);
    EXPECT_EQ(r["status"], "optimal") << name << "\n" << r.value("message", "");
    if (r["status"] != "optimal") continue;
    EXPECT_EQ(r["objective_value"].get<double>(), many_kitchens_optimum(c.n)) << name;
    EXPECT_EQ(printed_point_breaks(model, r), "") << name;
  }
}

// The rule a point is held to, on a point given by hand: a bound may be missed by a millionth of
// the largest of 1, that bound and the row's terms at the point, and the far bound of a ranged
// row gives no room (ship 950 with the depot closed misses the upper bound 0 by 950, however far
// off the lower bound lies). A broken row is named as the model names it.
TEST(CheckedPoint, RuleFollowsTheBoundAndTheRowsTerms) {
  const std::string model =
      "dvar boolean open;\ndvar float ship in 0..2e9;\ndvar float spare in 0..2;\n"
      "minimize ship;\nsubject to {\n"
      "  forall(d in 1..2) depot: 100 - 1e9 <= ship - 1e9 * open <= 0;\n"
      "  spare <= 5;\n}\n";
  auto inst = velda::core::load_instance(model, std::nullopt);
  inst->build();
  const velda::core::LinearModel& lp = inst->lp();
  struct Case {
    std::string name;
    std::vector<double> x;  // open, ship, spare
    long row;               // the row broken, or -1
    long col;               // else the column broken, or -1
  };
  const std::vector<Case> cases = {
      {"within every bound", {1, 500, 1}, -1, -1},
      {"ship past a closed depot", {0, 950, 0}, 0, -1},
      // terms of 1e9: the upper bound 0 may be missed by about 1000
      {"missed by a millionth of the terms", {1, 1e9 + 1000, 0}, -1, -1},
      {"missed by more than that", {1, 1e9 + 1002, 0}, 0, -1},
      {"missed by a millionth of 1", {0, 1e-6, 0}, -1, -1},
      {"missed by more than a millionth of 1", {0, 2.5e-6, 0}, 0, -1},
      {"unnamed row", {1, 500, 5.5}, 2, -1},
      {"column bound within a millionth of it", {1, 500, 2 + 1.5e-6}, -1, -1},
      {"column bound missed by more", {1, 500, 2 + 2.5e-6}, -1, 2},
      {"column bound below", {1, 500, -0.01}, -1, 2},
  };
  for (const auto& c : cases) {
    velda::core::PointBreach b = velda::core::first_breach(lp, c.x);
    EXPECT_EQ(b.row, c.row) << c.name;
    EXPECT_EQ(b.col, c.col) << c.name;
  }
  velda::core::PointBreach col = velda::core::first_breach(lp, {1, 500, -0.01});
  EXPECT_EQ(velda::core::breach_text(col, "the bounds of spare"),
            "the solver's point breaks the bounds of spare: -0.01 where at least 0.0 is "
            "required");
  velda::core::PointBreach b = velda::core::first_breach(lp, {0, 950, 0});
  EXPECT_EQ(velda::core::breach_text(b, inst->row_name_at(b.row)),
            "the solver's point breaks 'depot[1]' (line 6): 950.0 where at most 0.0 is allowed");
  EXPECT_EQ(inst->row_name_at(1), "'depot[2]' (line 6)");
  EXPECT_EQ(inst->row_name_at(2), "the constraint on line 7");
}
