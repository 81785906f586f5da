#include "velda/core/integer_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace velda::core {
namespace {

// Whole coefficients up to this size are exact in a double and their gcd fits in 64 bits.
constexpr double kWholeLimit = 1e15;

// The gcd of the row's coefficients, or 0 when a column is continuous or a coefficient is not
// a whole number.
std::int64_t row_gcd(const LinearModel& lp, long r) {
  std::int64_t g = 0;
  for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
    double v = lp.row_vals[k];
    if (!lp.is_int[lp.row_cols[k]] || v != std::round(v) || std::fabs(v) > kWholeLimit) return 0;
    g = std::gcd(g, static_cast<std::int64_t>(std::fabs(v)));
  }
  return g;
}

}  // namespace

bool has_integer_row_without_point(const LinearModel& lp) {
  for (long r = 0; r < lp.nrows(); ++r) {
    const double lo = lp.row_lb[r], hi = lp.row_ub[r];
    if (!std::isfinite(lo) || !std::isfinite(hi)) continue;
    const std::int64_t g = row_gcd(lp, r);
    if (g == 0) continue;
    // Within the tolerance of the solver's feasibility test the row is met.
    const double tol = 1e-6 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
    const double d = static_cast<double>(g);
    if (std::ceil((lo - tol) / d) * d > hi + tol) return true;
  }
  return false;
}

}  // namespace velda::core
