#pragma once
// A big-M model narrowed by the objective of a point that holds. Every better point has an
// objective no worse than that point's, which bounds each continuous column whose objective term
// the others cannot pay for; and a row `bake - M*fire <= 0` with bake so bounded by U and fire an
// integer from 0 keeps the same whole points with U in place of M. A solver that takes 1e-13 as
// whole lets such a fire carry a whole row's bake under 1e16, but only 1e-13*U under U.
#include "velda/core/instance.hpp"

namespace velda::core {

struct NarrowedModel {
  LinearModel lp;
  long coefficients = 0;  // big coefficients brought down; 0 leaves the same search to make
};

// `lp` with only the points whose objective is `objective` or better (by a margin of a
// millionth of its terms at the point): continuous columns bounded by what the objective leaves
// them once every other term is at its cheapest, where every other term has a cheapest value;
// then those bounds propagated through the rows and the coefficients of integer columns brought
// down to what the rows' other columns can reach (row_strengthening).
// Every point of `lp` within that objective is one of its points, and each of its points with
// whole integers is a point of `lp`. `terms` is the sum of the objective terms' magnitudes at
// the point, for the margin.
NarrowedModel within_objective(const LinearModel& lp, double objective, double terms);

}  // namespace velda::core
