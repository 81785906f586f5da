#pragma once
// The test's own check of a printed answer against the model as written.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core_test_util.hpp"
#include "velda/core/model_loading.hpp"

namespace core_test {

// What the point `x` breaks of `lp`'s bounds and rows, or "": each holds within a millionth of
// the largest of 1, the bound and the row's terms at the point.
inline std::string point_breaks(const velda::core::LinearModel& lp, const std::vector<double>& x,
                                const std::function<std::string(long)>& name_of) {
  for (long j = 0; j < lp.ncols; ++j)
    if (x[j] < lp.col_lb[j] - 1e-6 * std::max(1.0, std::fabs(lp.col_lb[j])) ||
        x[j] > lp.col_ub[j] + 1e-6 * std::max(1.0, std::fabs(lp.col_ub[j])))
      return "the bounds of " + name_of(j) + " at " + std::to_string(x[j]);
  for (long row = 0; row < lp.nrows(); ++row) {
    double value = 0, terms = 0;
    for (long k = lp.row_start[row]; k < lp.row_start[row + 1]; ++k) {
      value += lp.row_vals[k] * x[lp.row_cols[k]];
      terms = std::max(terms, std::fabs(lp.row_vals[k] * x[lp.row_cols[k]]));
    }
    const double lo = lp.row_lb[row], hi = lp.row_ub[row];
    if ((std::isfinite(lo) && value < lo - 1e-6 * std::max({1.0, std::fabs(lo), terms})) ||
        (std::isfinite(hi) && value > hi + 1e-6 * std::max({1.0, std::fabs(hi), terms})))
      return "row " + std::to_string(row + 1) + " at " + std::to_string(value);
  }
  return "";
}

// What the objective `said` differs from the point's own, or "".
inline std::string objective_breaks(const velda::core::LinearModel& lp,
                                    const std::vector<double>& x, double said,
                                    const std::string& as_printed) {
  double objective = lp.obj_constant;
  for (long j = 0; j < lp.ncols; ++j) objective += lp.obj[j] * x[j];
  if (std::fabs(objective - said) > 1e-9 * std::max(1.0, std::fabs(objective)))
    return "objective " + as_printed + " where the point gives " + std::to_string(objective);
  return "";
}

// What the window's printed solution breaks of the model (with its data file's text, if any),
// or "": every column is printed, an integer as a whole number, the point holds, and the
// objective printed is that of the point.
inline std::string printed_point_breaks(const std::string& model, const nlohmann::ordered_json& r,
                                        const std::string& data = "") {
  auto inst = velda::core::load_instance(
      model, data.empty() ? std::nullopt : std::optional<std::string>(data));
  inst->build();
  const velda::core::LinearModel& lp = inst->lp();
  std::vector<double> x(static_cast<size_t>(lp.ncols), 0.0);
  std::vector<std::string> names(static_cast<size_t>(lp.ncols));
  std::string fault;
  inst->for_each_column([&](const std::string& name, long col) {
    names[col] = name;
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
    x[col] = d;
  });
  if (!fault.empty()) return fault;
  fault = point_breaks(lp, x, [&](long j) { return names[j]; });
  if (!fault.empty()) return fault;
  return objective_breaks(lp, x, r["objective_value"].get<double>(), r["objective_value"].dump());
}

}  // namespace core_test
