// The slack of a row and a point's slacks settled (see row_slacks.hpp).
#include "velda/core/model_arithmetic/row_slacks.hpp"

#include <algorithm>
#include <cmath>

#include "velda/core/model_arithmetic/point_check.hpp"

namespace velda::core {
namespace {

// Sums in 113 bits, where a product of two doubles is exact.
using Wide = __float128;

}  // namespace

std::vector<RowSlack> row_slacks(const LinearModel& lp) {
  std::vector<long> rows_of(lp.ncols, 0);
  for (size_t k = 0; k < lp.row_cols.size(); ++k) ++rows_of[lp.row_cols[k]];
  std::vector<RowSlack> slacks(lp.nrows());
  for (long r = 0; r < lp.nrows(); ++r) {
    if (!std::isfinite(lp.row_lb[r]) || !std::isfinite(lp.row_ub[r])) continue;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      const long j = lp.row_cols[k];
      const double a = lp.row_vals[k];
      if (a == 0 || lp.is_int[j] || lp.obj[j] != 0 || rows_of[j] != 1) continue;
      const double least = least_term(a, lp.col_lb[j], lp.col_ub[j]);
      const double most = most_term(a, lp.col_lb[j], lp.col_ub[j]);
      if (std::isinf(least) == std::isinf(most)) continue;  // bounded, or free both ways
      slacks[r] = RowSlack{k, least, most};
      break;
    }
  }
  return slacks;
}

void settle_slacks(const LinearModel& lp, std::vector<double>& x) {
  if (static_cast<long>(x.size()) < lp.ncols) return;
  const std::vector<RowSlack> slacks = row_slacks(lp);
  for (long r = 0; r < lp.nrows(); ++r) {
    const RowSlack& slack = slacks[r];
    if (slack.entry < 0 || row_missed(lp, r, x) == 0) continue;
    Wide rest = 0;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
      if (k != slack.entry) rest += static_cast<Wide>(lp.row_vals[k]) * x[lp.row_cols[k]];
    const long j = lp.row_cols[slack.entry];
    const double a = lp.row_vals[slack.entry];
    // the term moved to the nearer of the row's bounds
    const Wide term = static_cast<Wide>(a) * x[j];
    const Wide low = lp.row_lb[r] - rest, high = lp.row_ub[r] - rest;
    const Wide target = term < low ? low : high;
    x[j] = std::clamp(static_cast<double>(target / a), lp.col_lb[j], lp.col_ub[j]);
  }
}

}  // namespace velda::core
