#pragma once
// Model arithmetic, below every step of the solve: a solver's point put as the result prints it
// (integers whole, a continuous value near a whole number tidied to it where the point still
// holds and the objective stays), and the first bound that the printed point breaks.
#include <vector>

#include "velda/core/model_arithmetic/point_check.hpp"

namespace velda::core {

// Puts `x`, a solver's point, as the result prints it, with its objective in `objective`, and
// returns what that point breaks in `lp`.
PointBreach check_printed_point(const LinearModel& lp, std::vector<double>& x, double& objective);

}  // namespace velda::core
