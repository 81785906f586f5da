#include "velda/core/integer_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace velda::core {
namespace {

// Whole coefficients up to this size are exact in a double and their gcd fits in 64 bits.
constexpr double kWholeLimit = 1e15;

// The gcd of the row's coefficients times 2^shift, the least power of two that makes each of
// them whole (a row that scaling divided by a power of two, 1e7 * x as 1.1920928955078125 * x,
// is judged in whole units), or 0 when a column is continuous or a coefficient is not whole at
// any such power.
std::int64_t row_gcd(const LinearModel& lp, long r, int& shift) {
  shift = 0;
  for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
    const double v = lp.row_vals[k];
    if (!lp.is_int[lp.row_cols[k]] || !std::isfinite(v) || v == 0) return 0;
    while (shift < 64 && std::ldexp(v, shift) != std::round(std::ldexp(v, shift))) ++shift;
  }
  std::int64_t g = 0;
  for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
    const double v = std::ldexp(lp.row_vals[k], shift);
    if (v != std::round(v) || std::fabs(v) > kWholeLimit) return 0;
    g = std::gcd(g, static_cast<std::int64_t>(std::fabs(v)));
  }
  return g;
}

}  // namespace

bool has_integer_row_without_point(const LinearModel& lp) {
  for (long r = 0; r < lp.nrows(); ++r) {
    const double lo = lp.row_lb[r], hi = lp.row_ub[r];
    if (!std::isfinite(lo) || !std::isfinite(hi)) continue;
    int shift = 0;
    const std::int64_t g = row_gcd(lp, r, shift);
    if (g == 0 || (shift > 0 && !lp.units_scaled)) continue;
    // Within the tolerance of the point check the row is met, in whole units.
    const double from = std::ldexp(lo, shift), to = std::ldexp(hi, shift);
    const double tol = 1e-6 * std::max({1.0, std::fabs(from), std::fabs(to)});
    const double d = static_cast<double>(g);
    if (std::ceil((from - tol) / d) * d > to + tol) return true;
  }
  return false;
}

}  // namespace velda::core
