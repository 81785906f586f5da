#pragma once
// The coefficient strengthening of a MIP presolve, the first step of solving a model with big
// coefficients. Column bounds are propagated through the rows (`out[p] == sum(m) ship[p][m]`
// and `ship[p][m] <= demand[m]` bound out[p] by the demands' sum); then in each row with one
// finite bound, the coefficient of an integer column comes down to what the row's other columns
// can reach (`out[p] <= 1e16 * open[p]` becomes `out[p] <= 459 * open[p]`). A solver that takes
// 1e-13 as whole lets such an integer carry a whole row under 1e16, but only 1e-13 * 459 under
// 459. Every point with whole integers stays a point and none is added, within a small relative
// slack that only loosens; no bound is derived from an infinite one.
#include <vector>

#include "velda/core/instance.hpp"
#include "velda/core/model_arithmetic/row_slacks.hpp"

namespace velda::core {

// The row that last tightened each column's lower and upper bound; -1 for the model's own.
struct BoundOrigins {
  std::vector<long> lb, ub;
};

// Tightens the column bounds of `m` to what its rows imply, in a few passes over them: an
// integer column's to the whole numbers within. Returns the number of bounds tightened;
// `origins`, where given, receives the row behind each bound.
long propagate_bounds(LinearModel& m, BoundOrigins* origins = nullptr);

// In each row of `m` with one finite bound whose other columns have finite bounds, brings the
// coefficient of an integer column down to how far the row's other columns can reach past that
// bound: at the integer's bound on that side the row is the same, and one step from it the row
// holds whatever the others take. A row with a slack in `slacks` is read as the one-sided row it
// is; where that brings a coefficient down, it stays one-sided and the slack leaves it (its
// value is then settled on the model as written, settle_slacks). Returns the number of
// coefficients brought down.
long strengthen_coefficients(LinearModel& m, const std::vector<RowSlack>& slacks = {});

// `lp` with its coefficients strengthened on its bounds as propagated; an integer column keeps
// its propagated bounds, a continuous one its own (which the rows narrow to the same).
struct StrengthenedModel {
  LinearModel lp;
  long bounds = 0;
  long coefficients = 0;
};
StrengthenedModel strengthen(const LinearModel& lp);

// A row of `lp` where a big coefficient still reaches the solver: an integer column's
// coefficient kBigMRatio or more times the row's smallest and far past the row's own bounds,
// beyond what the row's other columns reach within their bounds as the other rows imply them
// (link: bake <= 1e16 * fire with bake unbounded, or bounded by that link alone). There an
// integer that a solver takes as whole carries a real amount of the row. Of such rows, the one
// whose coefficients lie furthest apart; -1 for none.
long big_coefficient_row(const LinearModel& lp);

}  // namespace velda::core
