#pragma once
// Model arithmetic, below every step of the solve: the slack that an equality or ranged row has
// of its own, and a point's slacks moved to where their rows hold. Strengthening reads such a
// row as the one-sided row it is, and a point of the strengthened model becomes a point of the
// model as written once its slacks are settled.
#include <vector>

#include "velda/core/instance.hpp"

namespace velda::core {

// The least and the most a * x reaches within x's bounds.
inline double least_term(double a, double lo, double hi) {
  return a > 0 ? a * lo : a * hi;
}
inline double most_term(double a, double lo, double hi) {
  return a > 0 ? a * hi : a * lo;
}

// The slack of an equality or ranged row that has one of its own: a continuous column without
// cost, in no other row, whose term `a * s` is unbounded on one side within its bounds. The row
// then holds exactly where the rest of it meets one bound: `draw + spare == M * drilled` with
// spare from 0 up is `draw - M * drilled <= 0`.
struct RowSlack {
  long entry = -1;                    // the slack's entry in the row; -1 for a row without one
  double least = -kInf, most = kInf;  // what the slack's term reaches, one end infinite
};
// Each row's slack in `lp`, where it has one.
std::vector<RowSlack> row_slacks(const LinearModel& lp);

// Moves the slack (row_slacks) of each row of `lp` that `x` breaks to where its row holds, as
// far as the slack's bounds let it: a point of a model whose slacks left their rows
// (strengthen_coefficients) is then a point of `lp`, with the same objective.
void settle_slacks(const LinearModel& lp, std::vector<double>& x);

}  // namespace velda::core
