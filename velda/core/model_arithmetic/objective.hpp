#pragma once
// Model arithmetic, below every step of the solve: a model's objective at a point, as the
// searches compare it and as the certificate proves it.
#include <vector>

#include "velda/core/instance.hpp"

namespace velda::core {

// Within this share of its magnitude, an objective is the same as another.
constexpr double kSameObjective = 1e-9;

// The objective at `x`, summed in doubles.
double objective_at(const LinearModel& lp, const std::vector<double>& x);

// The objective at `x`, summed in doubles with each product's and each sum's rounding error
// carried along exactly (fma and the two-sum), as precise as a sum in twice the double's
// precision and then rounded: a fraction of the cost of 113-bit sums in software.
double objective_exactly(const LinearModel& lp, const std::vector<double>& x);

// The magnitudes of the objective's terms at `x` and of its constant, summed.
double objective_size(const LinearModel& lp, const std::vector<double>& x);

}  // namespace velda::core
