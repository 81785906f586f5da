#pragma once
// The numbers the solver can take. CBC stops on an internal check when a coefficient or a bound
// is infinite or very large, so the model and its data are checked before it is called.
#include <string>

namespace velda::core {

// Finite numbers below this magnitude reach the solver.
constexpr double kMaxSolverMagnitude = 1e20;

inline bool solver_number(double v) {
  return v < kMaxSolverMagnitude && v > -kMaxSolverMagnitude;  // false for NaN and infinities
}

// "<what> is -1e+30: the solver takes only finite numbers below 1e20 in magnitude"
std::string number_limit_message(const std::string& what, double v);

}  // namespace velda::core
