#pragma once
// Continuous columns measured in larger units. CBC takes numbers from 1e20 on as infinite, and a
// model whose optimum has a value there looks unbounded to it; the same model with such columns
// in units a power of two larger has the same points and objective, with values it can take.
#include <vector>

#include "velda/core/instance.hpp"

namespace velda::core {

// The unit of each column: 1, or for a continuous column whose value in `x` is 1e15 or more in
// magnitude, the power of two that brings it below 1e15. Empty where no column needs one.
std::vector<double> larger_units(const LinearModel& lp, const std::vector<double>& x);

// `lp` with column j measured in units of `unit[j]`: its coefficients and objective times the
// unit, its bounds divided by it. Powers of two keep every number exact, so a point x' of the
// result is the point unit * x' of `lp`.
LinearModel in_units(const LinearModel& lp, const std::vector<double>& unit);

}  // namespace velda::core
