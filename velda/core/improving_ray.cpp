#include "velda/core/improving_ray.hpp"

#include <coin/Cbc_C_Interface.h>

#include <algorithm>
#include <cmath>

#include "velda/core/cbc_load.hpp"
#include "velda/core/guarded_solve.hpp"

namespace velda::core {
namespace {

// The share of the largest term by which a direction may miss a sign: CLP's answer carries
// rounding, far less than this, and a model with no improving direction misses by far more.
constexpr double kRayTolerance = 1e-9;

// The direction's program: the columns and rows of `lp` with their bounds taken to 0 where
// finite and each row's largest coefficient brought between 1 and 2, no integer columns, no
// objective, and one more row fixing the objective's change.
LinearModel ray_program(const LinearModel& lp, bool normalized) {
  LinearModel ray = lp;
  auto to_cone = [](double& lo, double& hi) {
    lo = std::isfinite(lo) ? 0.0 : -kInf;
    hi = std::isfinite(hi) ? 0.0 : kInf;
  };
  for (long j = 0; j < ray.ncols; ++j) to_cone(ray.col_lb[j], ray.col_ub[j]);
  for (long r = 0; r < ray.nrows(); ++r) {
    to_cone(ray.row_lb[r], ray.row_ub[r]);
    if (!normalized) continue;
    // A row with bounds of 0 may be scaled at will: with its largest coefficient near 1, CLP's
    // tolerance cannot take 1e-12 * d <= 0 as holding for d = 1. A power of two keeps it exact.
    double largest = 0;
    for (long k = ray.row_start[r]; k < ray.row_start[r + 1]; ++k)
      largest = std::max(largest, std::fabs(ray.row_vals[k]));
    if (largest == 0) continue;
    const double unit = std::ldexp(1.0, -std::ilogb(largest));
    for (long k = ray.row_start[r]; k < ray.row_start[r + 1]; ++k) ray.row_vals[k] *= unit;
  }
  std::fill(ray.is_int.begin(), ray.is_int.end(), 0);
  std::fill(ray.obj.begin(), ray.obj.end(), 0.0);
  ray.obj_constant = 0;
  ray.maximize = false;
  for (long j = 0; j < lp.ncols; ++j)
    if (lp.obj[j] != 0) {
      ray.row_cols.push_back(static_cast<int>(j));
      ray.row_vals.push_back(lp.obj[j]);
    }
  ray.row_start.push_back(static_cast<long>(ray.row_vals.size()));
  const double gain = lp.maximize ? 1.0 : -1.0;
  ray.row_lb.push_back(gain);
  ray.row_ub.push_back(gain);
  return ray;
}

// True when `d` keeps every sign the direction needs and improves the objective. Components that
// miss a column's sign by rounding are set to 0 first.
bool holds_as_ray(const LinearModel& lp, std::vector<double>& d) {
  double size = 0;
  for (double v : d) size = std::max(size, std::fabs(v));
  for (long j = 0; j < lp.ncols; ++j) {
    const bool up = std::isfinite(lp.col_lb[j]), down = std::isfinite(lp.col_ub[j]);
    if ((up && d[j] < 0) || (down && d[j] > 0)) {
      if (std::fabs(d[j]) > kRayTolerance * size) return false;
      d[j] = 0;
    }
  }
  for (long r = 0; r < lp.nrows(); ++r) {
    double change = 0, largest = 0;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      const double term = lp.row_vals[k] * d[lp.row_cols[k]];
      change += term;
      largest = std::max(largest, std::fabs(term));
    }
    const double allowed = kRayTolerance * largest;
    if (std::isfinite(lp.row_ub[r]) && change > allowed) return false;
    if (std::isfinite(lp.row_lb[r]) && change < -allowed) return false;
  }
  double gain = 0, largest = 0;
  for (long j = 0; j < lp.ncols; ++j) {
    gain += lp.obj[j] * d[j];
    largest = std::max(largest, std::fabs(lp.obj[j] * d[j]));
  }
  if (!lp.maximize) gain = -gain;
  return gain > 0.5 && gain > kRayTolerance * largest;
}

}  // namespace

RayOutcome improving_ray(const LinearModel& lp, long& iterations) {
  if (std::all_of(lp.obj.begin(), lp.obj.end(), [](double c) { return c == 0; }))
    return RayOutcome::none;
  // Rows normalized first; where that leaves the answer open, as the model states them (a
  // normalized row may bring a small coefficient below what CLP keeps, and one that the
  // direction needs is lost).
  for (bool normalized : {true, false}) {
    CbcModelPtr m = cbc_load(ray_program(lp, normalized));
    if (!guarded_solve(m)) continue;
    Cbc_Model* cbc = m.get();
    iterations += Cbc_getIterationCount(cbc);
    if (Cbc_isProvenOptimal(cbc)) {
      const double* x = Cbc_getColSolution(cbc);
      std::vector<double> d(x, x + lp.ncols);
      if (holds_as_ray(lp, d)) return RayOutcome::found;
    } else if (normalized && Cbc_isProvenInfeasible(cbc) &&
               Cbc_isInitialSolveProvenPrimalInfeasible(cbc)) {
      return RayOutcome::none;
    }
  }
  return RayOutcome::undecided;
}

}  // namespace velda::core
