#pragma once
// The exact answer to a SmallModel (random_models.hpp), for tests to hold solvers to: every
// assignment of the integer columns is tried, and for each the linear program in the continuous
// columns is solved by the simplex method in exact fractions (GMP's rationals). No rounding
// enters: the model's doubles are read as the exact numbers they are. A model of integer
// columns and whole numbers alone is searched instead (integer_reference.hpp).
#include <string>
#include <vector>

#include "random_models.hpp"

namespace core_test {

struct ExactAnswer {
  std::string status;         // "optimal", "infeasible" or "unbounded"
  double optimum = 0;         // for "optimal": the optimum rounded to the nearest double
  std::string optimum_text;   // for "optimal": the optimum as an exact fraction, "41/2"
  std::vector<double> point;  // for "optimal": an optimal point, rounded to doubles
};

// Solves `m`. Each integer column's range is its declared bounds narrowed by the rows over that
// column alone; the model must leave each range finite (random_model's do), or this throws
// std::invalid_argument. With `loose`, every bound is loosened by the point check's room, the
// least it allows: a millionth of the largest of 1 and the bound, less the integer terms' sum for
// a row. The loose model's answer tells which points hold within that tolerance.
ExactAnswer exact_answer(const SmallModel& m, bool loose = false);

// How a point meets a model, judged exactly. `holds`: every bound and row holds exactly and
// every integer column is whole. `within_tolerance`: not that, but each value is missed by no
// more than the point check's tolerance (1e-6 times the largest of 1, the bound and, for a row,
// the magnitudes of its terms at the point) and integers are whole. `breaks`: neither.
enum class PointFit { holds, within_tolerance, breaks };

// How `x` (one value per column) meets `m`; `what` receives the first row or bound missed.
PointFit point_fit(const SmallModel& m, const std::vector<double>& x, std::string* what = nullptr);

// The objective of `m` at `x`, summed exactly and rounded to the nearest double.
double exact_objective(const SmallModel& m, const std::vector<double>& x);

}  // namespace core_test
