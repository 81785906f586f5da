#pragma once
// The proof behind an "unbounded": a direction in which every point of the model stays a point
// and the objective improves. CBC takes numbers from 1e20 on as infinite, so a model whose
// optimum lies there is "unbounded" to it; such a model has no improving direction, and the
// claim is confirmed here before it is given.
#include "velda/core/instance.hpp"

namespace velda::core {

enum class RayOutcome {
  found,      // a direction that improves the objective and leaves every row and bound holding
  none,       // no such direction: the objective is bounded on the model's points
  undecided,  // the solver gave no answer either way
};

// Looks for an improving direction d of `lp` with a small linear program: A_i d <= 0 for a row
// with a finite upper bound, A_i d >= 0 for one with a finite lower bound, d_j >= 0 for a column
// with a finite lower bound, d_j <= 0 for one with a finite upper bound, and c.d = 1 (or -1 when
// minimizing). A direction found is checked again here, on its own terms. With rational data,
// such a direction and one point of the model prove it unbounded, integer columns or not.
// `iterations` is increased by the solver's iterations.
RayOutcome improving_ray(const LinearModel& lp, long& iterations);

}  // namespace velda::core
