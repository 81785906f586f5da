// A big-M model narrowed by the objective of a point that holds keeps every point as good as
// that one, adds none the model lacks, and brings its big coefficients down, minimizing and
// maximizing alike.
#include "velda/core/objective_bounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "velda/core/model_loading.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"

namespace {

// Two ovens behind 1e12, one linked as `<=` and one as `>=`, and a tie that is an equality;
// `spare` costs nothing, so the objective bounds it nowhere. The optimum fires oven 1: 630.
std::string two_ovens_model(const std::string& objective) {
  return "dvar boolean f[1..2];\ndvar float+ b[1..2];\ndvar float+ spare;\n" + objective +
         ";\nsubject to {\n  demand: b[1] + b[2] >= 15;\n  l1: b[1] <= 1e12 * f[1];\n"
         "  l2: 1e12 * f[2] - b[2] >= 0;\n  tie: spare == 1e12 * f[2];\n}\n";
}

double objective_of_point(const velda::core::LinearModel& lp, const std::vector<double>& x) {
  double z = lp.obj_constant;
  for (long j = 0; j < lp.ncols; ++j) z += lp.obj[j] * x[j];
  return z;
}

}  // namespace

TEST(ObjectiveBounds, NarrowedModelKeepsThePointsAsGoodAndAddsNone) {
  struct Case {
    std::string name;
    std::string objective;
    double known;  // the objective of a point that holds
  };
  const std::vector<Case> cases = {
      {"minimizing", "minimize 600 * f[1] + 900 * f[2] + 2 * b[1] + 3 * b[2]", 630},
      {"maximizing", "maximize -600 * f[1] - 900 * f[2] - 2 * b[1] - 3 * b[2] + 1000", 370},
      {"minimizing from a worse point", "minimize 600 * f[1] + 900 * f[2] + 2 * b[1] + 3 * b[2]",
       945},
  };
  const std::vector<double> amounts = {0, 7.5, 15, 157, 200, 400, 1e12};
  for (const auto& c : cases) {
    auto inst = velda::core::load_instance(two_ovens_model(c.objective), std::nullopt);
    inst->build();
    const velda::core::LinearModel& lp = inst->lp();
    velda::core::NarrowedModel narrowed = velda::core::within_objective(lp, c.known, c.known);
    // l1 and l2 come down to about what b can take within the objective; the tie stays
    EXPECT_EQ(narrowed.coefficients, 2) << c.name;
    double largest = 0;
    for (long k = narrowed.lp.row_start[1]; k < narrowed.lp.row_start[3]; ++k)
      largest = std::max(largest, std::fabs(narrowed.lp.row_vals[k]));
    EXPECT_LT(largest, c.known) << c.name;
    double tie = 0;
    for (long k = narrowed.lp.row_start[3]; k < narrowed.lp.row_start[4]; ++k)
      tie = std::max(tie, std::fabs(narrowed.lp.row_vals[k]));
    EXPECT_EQ(tie, 1e12) << c.name;
    // columns: f[1], f[2], b[1], b[2], spare
    long kept = 0, cut = 0;
    for (double f1 : {0.0, 1.0})
      for (double f2 : {0.0, 1.0})
        for (double b1 : amounts)
          for (double b2 : amounts)
            for (double spare : {0.0, 1e12}) {
              const std::vector<double> x = {f1, f2, b1, b2, spare};
              const bool holds = !velda::core::first_breach(lp, x).found();
              const double z = objective_of_point(lp, x);
              const bool as_good = lp.maximize ? z >= c.known : z <= c.known;
              const bool narrowed_holds = !velda::core::first_breach(narrowed.lp, x).found();
              if (holds && as_good) {
                EXPECT_TRUE(narrowed_holds) << c.name << ": a point as good is cut: " << f1 << " "
                                            << f2 << " " << b1 << " " << b2 << " " << spare;
                ++kept;
              }
              if (narrowed_holds) {
                EXPECT_TRUE(holds) << c.name << ": a point the model lacks: " << f1 << " " << f2
                                   << " " << b1 << " " << b2 << " " << spare;
              }
              cut += holds && !narrowed_holds;
            }
    EXPECT_GT(kept, 0) << c.name;
    EXPECT_GT(cut, 0) << c.name;
  }
}
