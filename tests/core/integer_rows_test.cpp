#include "velda/core/integer_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velda::core::has_integer_row_without_point;
using velda::core::kInf;
using velda::core::LinearModel;

namespace {

// Columns x and y (integer) and w (continuous); one row lo <= a.x + b.y + c.w <= hi.
LinearModel one_row(double a, double b, double c, double lo, double hi) {
  LinearModel lp;
  lp.ncols = 3;
  lp.col_lb = {-kInf, -kInf, 0};
  lp.col_ub = {kInf, kInf, kInf};
  lp.obj = {0, 0, 0};
  lp.is_int = {1, 1, 0};
  for (auto [col, v] : std::vector<std::pair<int, double>>{{0, a}, {1, b}, {2, c}})
    if (v != 0) {
      lp.row_cols.push_back(col);
      lp.row_vals.push_back(v);
    }
  lp.row_start.push_back(static_cast<long>(lp.row_vals.size()));
  lp.row_lb = {lo};
  lp.row_ub = {hi};
  return lp;
}

}  // namespace

TEST(IntegerRows, RangeWithoutAMultipleOfTheGcdHasNoPoint) {
  struct Case {
    double a, b, c, lo, hi;
    bool none;
  };
  const std::vector<Case> cases = {
      {2, -2, 0, 1, 1, true},     // 2x - 2y == 1
      {2, -2, 0, -1, -1, true},   // below zero too
      {2, -2, 0, -2, -2, false},  // a multiple of 2
      {6, 10, 0, 1, 1, true},     // the gcd of 6 and 10 is 2
      {6, 10, 0, 4, 4, false},    // 6 * -1 + 10 * 1
      {3, 0, 0, 4, 5, true},      // 4 <= 3x <= 5
      {3, 0, 0, 4, 6, false},     // 6 is a multiple
      {2, -2, 0, 1 + 1e-9, 1 + 1e-9, true},
      {2, -2, 0, 2 + 1e-9, 2 + 1e-9, false},  // within the feasibility tolerance of 2
      {2, -2, 0, -kInf, 1, false},            // one-sided rows always hold a multiple
      {2, -2, 1, 1, 1, false},                // a continuous column fills the gap
      {1.5, 0, 0, 1, 1, false},               // not whole: left to the solver
  };
  for (const auto& c : cases)
    EXPECT_EQ(has_integer_row_without_point(one_row(c.a, c.b, c.c, c.lo, c.hi)), c.none)
        << c.a << " " << c.b << " " << c.c << " in " << c.lo << ".." << c.hi;
}
