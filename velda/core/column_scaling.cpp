#include "velda/core/column_scaling.hpp"

#include <cmath>

namespace velda::core {
namespace {

// A value brought below this stays far from the solver's 1e20, with room for the search.
constexpr double kLargeValue = 1e15;

}  // namespace

std::vector<double> larger_units(const LinearModel& lp, const std::vector<double>& x) {
  std::vector<double> unit;
  for (long j = 0; j < lp.ncols; ++j) {
    if (lp.is_int[j] || !std::isfinite(x[j]) || std::fabs(x[j]) < kLargeValue) continue;
    if (unit.empty()) unit.assign(static_cast<size_t>(lp.ncols), 1.0);
    while (std::fabs(x[j]) / unit[j] >= kLargeValue) unit[j] *= 2;
  }
  return unit;
}

LinearModel in_units(const LinearModel& lp, const std::vector<double>& unit) {
  LinearModel scaled = lp;
  for (long j = 0; j < scaled.ncols; ++j) {
    scaled.obj[j] *= unit[j];
    scaled.col_lb[j] /= unit[j];
    scaled.col_ub[j] /= unit[j];
  }
  for (size_t k = 0; k < scaled.row_vals.size(); ++k)
    scaled.row_vals[k] *= unit[scaled.row_cols[k]];
  return scaled;
}

}  // namespace velda::core
