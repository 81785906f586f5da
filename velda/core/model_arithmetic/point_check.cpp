#include "velda/core/model_arithmetic/point_check.hpp"

#include <algorithm>
#include <cmath>

#include "base/text.hpp"

namespace velda::core {
namespace {

constexpr double kRelativeTolerance = 1e-6;

// The amount by which `value` may miss `bound`, given the largest term that makes it up.
double allowance(double bound, double largest_term) {
  return kRelativeTolerance * std::max({1.0, std::fabs(bound), largest_term});
}

// Sums in 113 bits: a product of two doubles is exact in it, and a few such sums lose nothing a
// bound of 1e18 beside a term of 5 can show.
using Wide = __float128;

Wide wide_abs(Wide v) {
  return v < 0 ? -v : v;
}

}  // namespace

double printed_value(const LinearModel& lp, long col, double v) {
  double r = std::round(v);
  if (lp.is_int[col]) return r == 0 ? 0.0 : r;
  if (std::fabs(v - r) <= 1e-9 * std::max(1.0, std::fabs(v))) v = r;
  return v == 0 ? 0.0 : v;
}

namespace {

// True where row `row` surely holds at `x` by the rule of row_missed, as far as sums in doubles
// can tell: each bound is met with room to spare beyond the worst rounding of those sums. False
// where they cannot tell, and the row is summed again in 113 bits.
bool surely_holds(const LinearModel& lp, long row, const std::vector<double>& x) {
  double whole = 0, rest = 0, size = 0, largest = 0;
  const long begin = lp.row_start[row], end = lp.row_start[row + 1];
  for (long k = begin; k < end; ++k) {
    const long j = lp.row_cols[k];
    const double term = lp.row_vals[k] * x[j];
    size += std::fabs(term);
    if (lp.is_int[j]) {
      whole += term;
    } else {
      rest += term;
      largest = std::max(largest, std::fabs(term));
    }
  }
  const double lo = lp.row_lb[row], hi = lp.row_ub[row];
  // Every product, sum and difference rounds by at most 2^-53 of what it adds up.
  const double error =
      static_cast<double>(end - begin + 4) * 0x1p-52 *
      (size + (std::isfinite(hi) ? std::fabs(hi) : 0) + (std::isfinite(lo) ? std::fabs(lo) : 0));
  if (!std::isfinite(error)) return false;
  auto room_for = [&](double room) {
    return kRelativeTolerance * std::max({1.0, std::fabs(room) - error, largest * (1 - 0x1p-50)});
  };
  if (std::isfinite(hi)) {
    const double room = hi - whole;
    if (!(rest - room + error <= room_for(room))) return false;
  }
  if (std::isfinite(lo)) {
    const double room = lo - whole;
    if (!(room - rest + error <= room_for(room))) return false;
  }
  return true;
}

}  // namespace

int row_missed(const LinearModel& lp, long row, const std::vector<double>& x, double* activity) {
  if (!activity && surely_holds(lp, row, x)) return 0;
  // The integer terms, whole numbers times coefficients, are exact and give no room: each bound
  // less their sum is what the continuous terms must meet, within a millionth of the largest of
  // 1, that remainder and the continuous terms themselves.
  Wide whole = 0, rest = 0;
  double largest = 0;
  for (long k = lp.row_start[row]; k < lp.row_start[row + 1]; ++k) {
    const long j = lp.row_cols[k];
    const Wide term = static_cast<Wide>(lp.row_vals[k]) * x[j];
    if (lp.is_int[j]) {
      whole += term;
    } else {
      rest += term;
      largest = std::max(largest, static_cast<double>(wide_abs(term)));
    }
  }
  if (activity) *activity = static_cast<double>(whole + rest);
  const double lo = lp.row_lb[row], hi = lp.row_ub[row];
  if (std::isfinite(hi)) {
    const Wide room = static_cast<Wide>(hi) - whole;
    if (rest - room > allowance(static_cast<double>(room), largest)) return 1;
  }
  if (std::isfinite(lo)) {
    const Wide room = static_cast<Wide>(lo) - whole;
    if (room - rest > allowance(static_cast<double>(room), largest)) return -1;
  }
  return 0;
}

PointBreach first_breach(const LinearModel& lp, const std::vector<double>& x) {
  PointBreach b;
  const long nrows = lp.nrows();
  for (long r = 0; r < nrows; ++r) {
    if (surely_holds(lp, r, x)) continue;
    double activity = 0;
    const int missed = row_missed(lp, r, x, &activity);
    if (missed != 0) {
      b.row = r;
      b.value = activity;
      b.upper = missed > 0;
      b.bound = b.upper ? lp.row_ub[r] : lp.row_lb[r];
      return b;
    }
  }
  for (long j = 0; j < lp.ncols; ++j) {
    const double v = x[j], lo = lp.col_lb[j], hi = lp.col_ub[j];
    if (v < lo - allowance(lo, 0) || v > hi + allowance(hi, 0)) {
      b.col = j;
      b.value = v;
      b.upper = v > hi;
      b.bound = b.upper ? hi : lo;
      return b;
    }
  }
  return b;
}

std::string breach_text(const PointBreach& b, const std::string& what) {
  // + 0.0 writes a bound of -0.0 (the negated constant of `load <= 1e17 * truck`) as 0.0
  return "the solver's point breaks " + what + ": " + base::float_text(b.value + 0.0) +
         (b.upper ? " where at most " : " where at least ") + base::float_text(b.bound + 0.0) +
         (b.upper ? " is allowed" : " is required");
}

double objective_at(const LinearModel& lp, const std::vector<double>& x) {
  double obj = lp.obj_constant;
  for (long j = 0; j < lp.ncols; ++j) obj += lp.obj[j] * x[j];
  return obj;
}

double objective_exactly(const LinearModel& lp, const std::vector<double>& x) {
  double sum = lp.obj_constant, lost = 0;
  for (long j = 0; j < lp.ncols; ++j) {
    const double product = lp.obj[j] * x[j];
    const double product_error = std::fma(lp.obj[j], x[j], -product);
    const double next = sum + product;
    const double back = next - sum;
    lost += ((sum - (next - back)) + (product - back)) + product_error;
    sum = next;
  }
  return sum + lost;
}

}  // namespace velda::core
