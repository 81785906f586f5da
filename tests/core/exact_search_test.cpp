// The exact simplex and the exact search decide small programs with no tolerance: answers that
// a relative tolerance blurs at 1e18 come out right, a degenerate program does not cycle, and a
// search that runs out of its budget decides nothing.
#include "velda/core/exact_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velda/core/exact_simplex.hpp"
#include "velda/core/model_loading.hpp"

namespace {

using velda::core::ExactBound;
using velda::core::ExactLp;
using velda::core::ExactStatus;
using velda::core::Fraction;

// A program over columns from 0 up, with rows given as coefficient lists.
ExactLp program(std::vector<Fraction> cost, std::vector<std::vector<Fraction>> rows,
                std::vector<ExactBound> lb, std::vector<ExactBound> ub) {
  ExactLp lp;
  lp.cost = std::move(cost);
  lp.col_lb.assign(lp.cost.size(), Fraction(0));
  lp.col_ub.assign(lp.cost.size(), std::nullopt);
  for (size_t r = 0; r < rows.size(); ++r) {
    velda::core::ExactRow row{{}, lb[r], ub[r]};
    for (size_t j = 0; j < rows[r].size(); ++j)
      if (rows[r][j] != 0) row.terms.emplace_back(static_cast<long>(j), rows[r][j]);
    lp.rows.push_back(row);
  }
  return lp;
}

TEST(ExactSimplex, DecidesProgramsThatToleranceBlurs) {
  const ExactBound none;
  struct Case {
    const char* what;
    ExactLp lp;
    ExactStatus status;
    Fraction value;
  };
  const Fraction big(1e18);
  std::vector<Case> cases = {
      {"a vertex at fractions", program({-1, -1}, {{3, 1}, {1, 3}}, {none, none}, {1, 1}),
       ExactStatus::optimal, Fraction(-1, 2)},
      // Beale's program, which cycles under the largest-coefficient rule
      {"a degenerate program",
       program({Fraction(-3, 4), 150, Fraction(-1, 50), 6},
               {{Fraction(1, 4), -60, Fraction(-1, 25), 9},
                {Fraction(1, 2), -90, Fraction(-1, 50), 3},
                {0, 0, 1}},
               {none, none, none}, {0, 0, 1}),
       ExactStatus::optimal, Fraction(-1, 20)},
      // x + y must reach 1e18 + 256 and stay within 1e18: 256 apart in 1e18
      {"rows 256 apart at 1e18", program({1, 1}, {{1, 1}, {1, 1}}, {big + 256, none}, {none, big}),
       ExactStatus::infeasible, 0},
      // 2.5e11 y1 - 1.5 y2 >= 7.49999999999999e17 with y2 <= 11: y1 grows without limit
      {"a ray beside a bound of 7.5e17",
       program({-1, 0}, {{2.5e11, -1.5}, {0, 1}}, {Fraction(7.49999999999999e17), none},
               {none, 11}),
       ExactStatus::unbounded, 0},
      {"an equality over a free column",
       [] {
         ExactLp lp = program({1, 0}, {{1, 2}}, {Fraction(-5)}, {Fraction(-5)});
         lp.col_lb[0].reset();
         lp.col_ub[1] = Fraction(3);
         return lp;
       }(),
       ExactStatus::optimal, -11},
  };
  for (const Case& c : cases) {
    long work = 1'000'000;
    const velda::core::ExactLpAnswer a = velda::core::solve_exact(c.lp, work);
    EXPECT_EQ(a.status, c.status) << c.what;
    if (c.status != ExactStatus::optimal || a.status != c.status) continue;
    EXPECT_EQ(a.value, c.value) << c.what << ": " << a.value.get_str();
    // the point meets every row and bound exactly
    for (const auto& row : c.lp.rows) {
      Fraction activity = 0;
      for (const auto& [j, v] : row.terms) activity += v * a.x[j];
      EXPECT_TRUE(!row.lb || activity >= *row.lb) << c.what;
      EXPECT_TRUE(!row.ub || activity <= *row.ub) << c.what;
    }
    for (long j = 0; j < c.lp.ncols(); ++j) {
      EXPECT_TRUE(!c.lp.col_lb[j] || a.x[j] >= *c.lp.col_lb[j]) << c.what;
      EXPECT_TRUE(!c.lp.col_ub[j] || a.x[j] <= *c.lp.col_ub[j]) << c.what;
    }
  }
  long work = 1;
  EXPECT_EQ(velda::core::solve_exact(cases[1].lp, work).status, ExactStatus::out_of_work);
}

velda::core::ExactDecision decide(const std::string& model, long work = 4'000'000,
                                  long nodes = 2000, const std::vector<double>& start = {}) {
  auto inst = velda::core::load_instance(model, std::nullopt);
  inst->build();
  return velda::core::exact_decision(inst->lp(), work, nodes, start);
}

// The fewest nodes in which the search of `model` from `start` decides it.
long nodes_to_decide(const std::string& model, const std::vector<double>& start) {
  for (long nodes = 1; nodes <= 2000; ++nodes)
    if (!decide(model, 4'000'000, nodes, start).status.empty()) return nodes;
  return -1;
}

TEST(ExactSearch, DecidesIntegerModelsWithNumbersFarApart) {
  struct Case {
    const char* model;
    const char* status;
    double optimum;
  };
  const Case cases[] = {
      // CBC's integer tolerance against 3e17 called this infeasible
      {"dvar int n0 in 1..7; dvar boolean b1; dvar boolean b2; dvar float w0 in 0..1;\n"
       "maximize -0.5*n0 + 6*b2; subject to {\n"
       "  r0: 3e17*n0 - 5*b1 - 6*b2 >= 1.199999999999999e18;\n"
       "  r1: w0 + 1e6*b1 == 1000001;\n"
       "  r3: 1e12*w0 + 0.25*b2 <= 1000000000001; }\n",
       "optimal", 4},
      // a ranged row whose tolerance at 9e17 hides 7*b4
      {"dvar boolean b4; dvar float+ y0; maximize -8*b4;\n"
       "subject to { r0: -9e17 <= -7*b4 - 3e4*y0 <= -9e17; }\n",
       "optimal", 0},
      // the relaxation is unbounded and a point with whole integers exists
      {"dvar int+ k; dvar float+ y; maximize y; subject to { r: y - 2*k <= 0.5; c: k >= 3; }\n",
       "unbounded", 0},
      // the relaxation is unbounded, but no integer meets 2k == 1
      {"dvar int k; dvar float+ y; maximize y; subject to { r: 2*k == 1; }\n", "infeasible", 0},
      // k1 = 0 leaves z0 <= 31 while r0 needs z0 >= 1 + 8 k1: the optimum is at k1 = 2
      {"dvar int k1 in 0..2; dvar float z0; maximize 8*z0;\n"
       "subject to { r0: z0 - 8*k1 >= 1; r1: z0 - 1e18*k1 <= 31; }\n",
       "optimal", 1.6000000000000000248e19},
  };
  for (const Case& c : cases) {
    const velda::core::ExactDecision d = decide(c.model);
    EXPECT_EQ(d.status, c.status) << c.model;
    if (d.status == "optimal") {
      EXPECT_EQ(d.optimum, c.optimum) << c.model;
    }
    if (d.status != "infeasible") {
      EXPECT_FALSE(d.point.empty()) << c.model;
    }
  }
  // a search cut off by its budget decides nothing
  const std::string knapsack =
      "dvar int x[1..8] in 0..9;\nmaximize sum(i in 1..8) (7 + i) * x[i];\n"
      "subject to { cap: sum(i in 1..8) (11 + 3 * i) * x[i] <= 301; }\n";
  EXPECT_EQ(decide(knapsack).status, "optimal");
  EXPECT_EQ(decide(knapsack, 4'000'000, 3).status, "");
  EXPECT_EQ(decide(knapsack, 50, 2000).status, "");
}

TEST(ExactSearch, StartsFromASolversPointOnlyWhereItHoldsExactly) {
  // Two rows of weights, whose search alone dives to poor points first.
  const std::string knapsack =
      "dvar int x[1..9] in 0..3;\n"
      "maximize 14*x[1] + 12*x[2] + 24*x[3] + 25*x[4] + 18*x[5] + 17*x[6] + 16*x[7] + 22*x[8]\n"
      "  + 31*x[9];\n"
      "subject to {\n"
      "  cap: 39*x[1] + 38*x[2] + 20*x[3] + 14*x[4] + 10*x[5] + 12*x[6] + 20*x[7] + 27*x[8]\n"
      "    + 18*x[9] <= 100;\n"
      "  c2: 21*x[1] + 6*x[2] + 25*x[3] + 27*x[4] + 16*x[5] + 27*x[6] + 22*x[7] + 21*x[8]\n"
      "    + 9*x[9] <= 66; }\n";
  const velda::core::ExactDecision alone = decide(knapsack);
  ASSERT_EQ(alone.status, "optimal");
  // From the optimum, only nodes that may hold a better point are searched: fewer of them, and
  // the same optimum.
  const velda::core::ExactDecision from_optimum = decide(knapsack, 4'000'000, 2000, alone.point);
  EXPECT_EQ(from_optimum.status, "optimal");
  EXPECT_EQ(from_optimum.optimum, alone.optimum);
  EXPECT_LT(nodes_to_decide(knapsack, alone.point), nodes_to_decide(knapsack, {}));

  // A start that the solver's tolerance lets pass but that breaks a row, or whose integer is
  // not whole, is no incumbent: the search finds the optimum itself.
  const std::string pair =
      "dvar int k in 0..5; dvar float y in 0..10; maximize 3*k + y;\n"
      "subject to { r: 2*k + y <= 7.5; }\n";
  struct Case {
    const char* what;
    std::vector<double> start;
  };
  const Case cases[] = {
      {"a row broken by 1e-9", {0, 7.500000001}},
      {"an integer off whole by 1e-9", {3.000000001, 1.5}},
      {"a point short of the optimum", {1, 5.5}},
      {"a point of the wrong size", {3}},
  };
  for (const Case& c : cases) {
    const velda::core::ExactDecision d = decide(pair, 4'000'000, 2000, c.start);
    EXPECT_EQ(d.status, "optimal") << c.what;
    EXPECT_EQ(d.optimum, 10.5) << c.what;
    EXPECT_EQ(d.point, (std::vector<double>{3, 1.5})) << c.what;
  }
}

}  // namespace
