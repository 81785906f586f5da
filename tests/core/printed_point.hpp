#pragma once
// The test's own check of a printed answer against the model as written.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core_test_util.hpp"
#include "velda/core/model_loading.hpp"

namespace core_test {

// What the printed solution breaks of the model, or "": every column is printed, an integer
// as a whole number, and every bound and row holds within a millionth of the largest of 1, the
// bound and the row's terms at the point. The objective printed is that of the point.
inline std::string printed_point_breaks(const std::string& model, const nlohmann::ordered_json& r) {
  auto inst = velda::core::load_instance(model, std::nullopt);
  inst->build();
  const velda::core::LinearModel& lp = inst->lp();
  std::vector<double> x(static_cast<size_t>(lp.ncols), 0.0);
  std::string fault;
  inst->for_each_column([&](const std::string& name, long col) {
    if (!r["solution"].contains(name)) {
      fault = name + " is not printed";
      return;
    }
    const nlohmann::ordered_json& v = r["solution"][name];
    // a whole value past what a JSON integer holds (2^64 up, below -2^63) is the solver's number
    const double d = v.get<double>();
    const bool past_integers =
        v.is_number_float() && (d >= 0x1p64 || d < -0x1p63) && d == std::round(d);
    if (lp.is_int[col] && !v.is_number_integer() && !past_integers)
      fault = name + " is printed as " + v.dump();
    x[col] = v.get<double>();
    if (x[col] < lp.col_lb[col] - 1e-6 * std::max(1.0, std::fabs(lp.col_lb[col])) ||
        x[col] > lp.col_ub[col] + 1e-6 * std::max(1.0, std::fabs(lp.col_ub[col])))
      fault = "the bounds of " + name + " at " + v.dump();
  });
  if (!fault.empty()) return fault;
  for (long row = 0; row < lp.nrows(); ++row) {
    double value = 0, terms = 0;
    for (long k = lp.row_start[row]; k < lp.row_start[row + 1]; ++k) {
      value += lp.row_vals[k] * x[lp.row_cols[k]];
      terms = std::max(terms, std::fabs(lp.row_vals[k] * x[lp.row_cols[k]]));
    }
    const double lo = lp.row_lb[row], hi = lp.row_ub[row];
    if (std::isfinite(lo) && value < lo - 1e-6 * std::max({1.0, std::fabs(lo), terms}))
      return "row " + std::to_string(row + 1) + " at " + std::to_string(value);
    if (std::isfinite(hi) && value > hi + 1e-6 * std::max({1.0, std::fabs(hi), terms}))
      return "row " + std::to_string(row + 1) + " at " + std::to_string(value);
  }
  double objective = lp.obj_constant;
  for (long j = 0; j < lp.ncols; ++j) objective += lp.obj[j] * x[j];
  if (std::fabs(objective - r["objective_value"].get<double>()) >
      1e-9 * std::max(1.0, std::fabs(objective)))
    return "objective " + r["objective_value"].dump();
  return "";
}

}  // namespace core_test
