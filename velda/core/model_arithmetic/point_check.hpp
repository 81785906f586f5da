#pragma once
// Model arithmetic, below every step of the solve. The check of a solver's point against the model
// as written: the point as the result prints it (integer columns whole, continuous values tidied),
// tested against every column bound and row.
#include <string>
#include <vector>

#include "velda/core/instance.hpp"

namespace velda::core {

// A value as the result prints it: an integer column's value rounded to the whole number
// printed, a continuous value within a rounding error of a whole number taken as that number.
double printed_value(const LinearModel& lp, long col, double v);

// The first bound that a point misses: of row `row`, or else of column `col` (-1 for neither).
struct PointBreach {
  long row = -1;
  long col = -1;
  double value = 0;    // the row's activity or the column's value at the point
  double bound = 0;    // the bound it misses
  bool upper = false;  // true for "at most", false for "at least"
  bool found() const { return row >= 0 || col >= 0; }
};

// Checks `x`, a point as printed, in one pass over the columns and the nonzeros. A bound holds
// when it is missed by no more than 1e-6 times the largest of 1, the magnitude of that bound and,
// for a row, the magnitudes of its terms at the point; the other bound of a ranged row never
// counts.
PointBreach first_breach(const LinearModel& lp, const std::vector<double>& x);

// The bound of row `row` that `x` misses, by the rule of first_breach: 1 for the upper bound, -1
// for the lower, 0 where the row holds. `activity` receives the row's value at `x`.
int row_missed(const LinearModel& lp, long row, const std::vector<double>& x,
               double* activity = nullptr);

// "the solver's point breaks <what>: 15.0 where at most 0.0 is allowed"
std::string breach_text(const PointBreach& b, const std::string& what);

}  // namespace velda::core
