// The strengthening that a model with big coefficients gets before CBC sees it keeps every point
// with whole integers and adds none, and brings the big coefficients down to what the rows'
// other columns reach.
#include "velda/core/row_strengthening.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "velda/core/model_loading.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"

namespace {

// Two plants behind 1e16 selling into two markets: out[p] is bounded only through the markets
// (out[p] == ship[p][1] + ship[p][2] <= 3 + 4). A count k from 1 that the bound on x makes 1
// through `lift`; a switch y whose big coefficient stands on the side away from its row's bound.
const char* kModel =
    "range P = 1..2; range M = 1..2;\nfloat demand[M] = [3, 4];\n"
    "dvar boolean open[P]; dvar float+ ship[P][M]; dvar float+ out[P];\n"
    "dvar int k in 1..4; dvar float x in 0..10; dvar boolean y; dvar float w in 0..6;\n"
    "maximize sum(p in P, m in M) ship[p][m] - sum(p in P) open[p] + x + w;\n"
    "subject to {\n"
    "  forall(p in P) shipped: out[p] == sum(m in M) ship[p][m];\n"
    "  forall(p in P) link: out[p] <= 1e16 * open[p];\n"
    "  forall(m in M) market: sum(p in P) ship[p][m] <= demand[m];\n"
    "  lift: x - 1e9 * k >= 1 - 1e9;\n"
    "  away: w + 1e12 * y <= 1e12 + 2;\n"
    "}\n";

// True where `x` meets every row and bound of `lp` to a millionth: the points offered lie whole
// units from each bound, so no relative allowance blurs the two models' points.
bool holds(const velda::core::LinearModel& lp, const std::vector<double>& x) {
  for (long j = 0; j < lp.ncols; ++j)
    if (x[j] < lp.col_lb[j] - 1e-6 || x[j] > lp.col_ub[j] + 1e-6) return false;
  for (long r = 0; r < lp.nrows(); ++r) {
    double sum = 0;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
      sum += lp.row_vals[k] * x[lp.row_cols[k]];
    if (sum < lp.row_lb[r] - 1e-6 || sum > lp.row_ub[r] + 1e-6) return false;
  }
  return true;
}

std::unique_ptr<velda::core::Instance> built_model(const std::string& model) {
  auto inst = velda::core::load_instance(model, std::nullopt);
  inst->build();
  return inst;
}

// Calls `f` with every point whose columns take the values offered for them.
void each_point_of(const std::vector<std::vector<double>>& values,
                   const std::function<void(const std::vector<double>&)>& f) {
  std::vector<double> x(values.size());
  std::function<void(size_t)> fill = [&](size_t j) {
    if (j == values.size()) return f(x);
    for (double v : values[j]) {
      x[j] = v;
      fill(j + 1);
    }
  };
  fill(0);
}

}  // namespace

TEST(RowStrengthening, KeepsTheWholePointsAndBringsBigCoefficientsDown) {
  auto inst = built_model(kModel);
  const velda::core::LinearModel& lp = inst->lp();
  const velda::core::StrengthenedModel strong = velda::core::strengthen(lp);
  // both links, and the switch's coefficient in `away`
  EXPECT_EQ(strong.coefficients, 3);
  // columns: open[1..2], ship[1][1..2], ship[2][1..2], out[1..2], k, x, y, w
  // rows: shipped[1..2], link[1..2], market[1..2], lift, away
  for (long r : {2, 3})
    for (long i = strong.lp.row_start[r]; i < strong.lp.row_start[r + 1]; ++i)
      EXPECT_LE(std::fabs(strong.lp.row_vals[i]), 7 * (1 + 1e-9)) << "link " << r;
  EXPECT_EQ(strong.lp.col_ub[8], 1) << "k is 1: from 2 on x would pass 10";
  EXPECT_EQ(strong.lp.col_lb[9], lp.col_lb[9]) << "a continuous column keeps its own bounds";
  double away = 0;
  for (long i = strong.lp.row_start[7]; i < strong.lp.row_start[8]; ++i)
    away = std::max(away, std::fabs(strong.lp.row_vals[i]));
  EXPECT_LT(away, 10);

  const std::vector<double> amounts = {0, 1.5, 3, 4, 4.5};
  long kept = 0, cut = 0;
  each_point_of({{0, 1},
                 {0, 1},
                 amounts,
                 amounts,
                 {0, 3},
                 {0, 4},
                 {0, 1, 2, 3},
                 {1, 2},
                 {0, 0.5, 1.5, 8},
                 {0, 1},
                 {1, 3, 5}},
                [&](const std::vector<double>& part) {
                  // out[p] as shipped, or one more, which breaks `shipped`
                  for (double extra : {0.0, 1.0}) {
                    std::vector<double> x = {part[0],
                                             part[1],
                                             part[2],
                                             part[3],
                                             part[4],
                                             part[5],
                                             part[2] + part[3] + extra,
                                             part[4] + part[5] + part[6],
                                             part[7],
                                             part[8],
                                             part[9],
                                             part[10]};
                    const bool as_written = holds(lp, x);
                    const bool strong_holds = holds(strong.lp, x);
                    EXPECT_EQ(as_written, strong_holds)
                        << "open " << x[0] << " " << x[1] << " out " << x[6] << " " << x[7] << " k "
                        << x[8] << " x " << x[9] << " y " << x[10] << " w " << x[11];
                    kept += as_written;
                    cut += !as_written;
                  }
                });
  EXPECT_GT(kept, 0);
  EXPECT_GT(cut, 0);
}

// Where a big coefficient's row has columns that reach without limit, nothing brings it down and
// it still reaches the solver; once bounded, it does not, and a row of coefficients far apart
// whose bound is as large as they are is no big-M row.
TEST(RowStrengthening, BigCoefficientsThatStillReachTheSolver) {
  struct Case {
    std::string name;
    std::string model;
    bool reaches;
  };
  const std::vector<Case> cases = {
      {"bake without a bound",
       "dvar boolean fire; dvar float+ bake; minimize 500 * fire + bake;\n"
       "subject to { need: bake >= 15; link: bake <= 1e16 * fire; }",
       true},
      {"bake bounded by that link alone",
       "dvar boolean fire; dvar float+ bake; minimize 500 * fire + bake;\n"
       "subject to { need: bake >= 15; link: bake <= 1e12 * fire; }",
       true},
      {"bake bounded by another row",
       "dvar boolean fire; dvar float+ bake; minimize 500 * fire + bake;\n"
       "subject to { need: bake >= 15; room: bake <= 40; link: bake <= 1e16 * fire; }",
       false},
      {"a budget of coefficients far apart",
       "dvar int servers in 2..10; dvar float+ storageMB;\n"
       "maximize 7.5e6 * servers + 0.005 * storageMB;\n"
       "subject to { budget: 1.5e7 * servers + 0.004 * storageMB <= 1.2e8; }",
       false},
  };
  for (const Case& c : cases) {
    auto inst = built_model(c.model);
    const velda::core::StrengthenedModel strong = velda::core::strengthen(inst->lp());
    EXPECT_EQ(velda::core::big_coefficient_row(strong.lp) >= 0, c.reaches) << c.name;
  }
}

namespace {

// A big number as RIR reads it back exactly.
std::string link_number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

}  // namespace

// The textbook link `x <= c + M*(1-y)` with x up to 100, and its mirror `x >= c - M*(1-y)` with x
// from -100: strengthened, it reaches the solver as `x + 95*y <= 100` (`x - 95*y >= -100`) at
// every big number a double holds with the constant added, the new numbers exact.
TEST(RowStrengthening, BigMLinkComesDownToItsExactNumbers) {
  for (double big : {1e4, 1e6, 1e9, 1e12, 1e14, 1e15}) {
    for (bool upper : {true, false}) {
      const std::string m = link_number(big);
      const std::string model =
          upper ? "dvar float x in 0..100; dvar boolean y; maximize x + 200*y;\n"
                  "subject to { link: x <= 5 + " +
                      m + "*(1-y); }\n"
                : "dvar float x in -100..0; dvar boolean y; minimize x - 200*y;\n"
                  "subject to { link: x >= -5 - " +
                      m + "*(1-y); }\n";
      auto inst = built_model(model);
      const velda::core::LinearModel strong = velda::core::strengthen(inst->lp()).lp;
      const std::string name = model;
      ASSERT_EQ(strong.row_start[1] - strong.row_start[0], 2) << name;
      EXPECT_EQ(strong.row_vals[0], 1.0) << name;
      EXPECT_EQ(strong.row_vals[1], upper ? 95.0 : -95.0) << name;
      if (upper)
        EXPECT_EQ(strong.row_ub[0], 100.0) << name;
      else
        EXPECT_EQ(strong.row_lb[0], -100.0) << name;
    }
  }
}

// An equality or ranged row holding a slack of its own (continuous, without cost, in no other
// row, unbounded on the side the row leans on) is the one-sided row it stands for: its big
// coefficient comes down, the slack leaves it, and settle_slacks gives the slack back its value
// in the model as written. A slack in a second row, with a cost, bounded on that side, or whole
// is no such slack, and the row stays as written.
TEST(RowStrengthening, RowsWithASlackOfTheirOwnAreReadOneSided) {
  struct Case {
    std::string name;
    std::string spare;  // its declaration
    std::string rows;
    std::string cost;  // beside d + a + b
    bool strengthened;
  };
  const std::vector<Case> cases = {
      {"an equality with a spare from 0 up", "dvar float+ spare;",
       "cap: a + b + spare == 1e12 * d;", "", true},
      {"a ranged row with a spare from 0 up", "dvar float+ spare;",
       "cap: -7 <= a + b + spare - 1e12 * d <= 3;", "", true},
      {"an equality whose spare's term is free below", "dvar float+ spare;",
       "cap: 1e12 * d - a - b - spare == 0;", "", true},
      {"a spare in a second row", "dvar float+ spare;",
       "cap: a + b + spare == 1e12 * d; other: spare <= 1e13;", "", false},
      {"a spare with a cost", "dvar float+ spare;", "cap: a + b + spare == 1e12 * d;",
       " + 0.001 * spare", false},
      {"a spare bounded on the side the row needs", "dvar float spare in 0..5;",
       "cap: a + b + spare == 1e12 * d;", "", false},
      {"a whole spare", "dvar int+ spare;", "cap: a + b + spare == 1e12 * d;", "", false},
  };
  for (const Case& c : cases) {
    const std::string model = "dvar boolean d; dvar float a in 0..40; dvar float b in 0..40;\n" +
                              c.spare + "\nminimize d + a + b" + c.cost + ";\nsubject to { " +
                              c.rows + " }\n";
    auto inst = built_model(model);
    const velda::core::LinearModel& lp = inst->lp();
    const velda::core::StrengthenedModel strong = velda::core::strengthen(lp);
    EXPECT_EQ(strong.coefficients > 0, c.strengthened) << c.name;
    if (!c.strengthened) {
      EXPECT_EQ(strong.lp.row_start[1], lp.row_start[1]) << c.name << ": the spare stays";
      EXPECT_EQ(strong.lp.row_lb[0], lp.row_lb[0]) << c.name;
      EXPECT_EQ(strong.lp.row_ub[0], lp.row_ub[0]) << c.name;
      continue;
    }
    EXPECT_LT(velda::core::big_coefficient_row(strong.lp), 0) << c.name;
    EXPECT_EQ(strong.lp.nonzeros(), lp.nonzeros() - 1) << c.name << ": the spare left its row";
    // columns: d, a, b, spare. A point holds in the strengthened model, whatever its spare,
    // exactly where its spare settled makes it hold as written.
    long kept = 0, cut = 0;
    each_point_of({{0, 1}, {0, 1.5, 40}, {0, 2.5, 40}, {0, 7}}, [&](const std::vector<double>& x) {
      std::vector<double> settled = x;
      velda::core::settle_slacks(lp, settled);
      const bool as_written = holds(lp, settled);
      EXPECT_EQ(holds(strong.lp, x), as_written)
          << c.name << ": d " << x[0] << " a " << x[1] << " b " << x[2] << " spare " << x[3];
      kept += as_written;
      cut += !as_written;
    });
    EXPECT_GT(kept, 0) << c.name;
    EXPECT_GT(cut, 0) << c.name;
  }
}
