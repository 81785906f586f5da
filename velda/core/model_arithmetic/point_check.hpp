#pragma once
// Model arithmetic, below every step of the solve: a point against the model. The point as the
// result prints it (integer columns whole, continuous values tidied), tested against every column
// bound and row, and the model's objective at it, as the searches compare it and as the
// certificate proves it.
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

// Within this share of its magnitude, an objective is the same as another.
constexpr double kSameObjective = 1e-9;

// The objective at `x`, summed in doubles.
double objective_at(const LinearModel& lp, const std::vector<double>& x);

// The objective at `x`, summed in doubles with each product's and each sum's rounding error
// carried along exactly (fma and the two-sum), as precise as a sum in twice the double's
// precision and then rounded: a fraction of the cost of 113-bit sums in software.
double objective_exactly(const LinearModel& lp, const std::vector<double>& x);

}  // namespace velda::core
