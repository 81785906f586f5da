// The columns a model fixes, taken out before the solve (see fixed_columns.hpp).
#include "velda/core/fixed_columns.hpp"

#include <cmath>

#include "velda/core/model_arithmetic/point_check.hpp"

namespace velda::core {
namespace {

// b - p, where it is an exact double (Knuth's two-sum leaves no error).
bool exact_difference(double b, double p, double& d) {
  d = b - p;
  const double bb = d + p;
  const double err = (b - bb) + (-p - (d - bb));
  return std::isfinite(d) && err == 0;
}

// a * v, where it is an exact double.
bool exact_product(double a, double v, double& p) {
  p = a * v;
  return std::isfinite(p) && std::fma(a, v, -p) == 0;
}

// The value that `lp` fixes column `j` at, or NaN: its bounds meet, or a row of it alone is an
// equality whose value divides exactly, agrees with every other such row and with its bounds
// (and is whole for an integer column).
double fixed_value(const LinearModel& lp, long j, const std::vector<std::vector<long>>& rows_of) {
  const double nan = std::nan("");
  double v = lp.col_lb[j] == lp.col_ub[j] && std::isfinite(lp.col_lb[j]) ? lp.col_lb[j] : nan;
  for (long r : rows_of[j]) {
    if (lp.row_start[r + 1] - lp.row_start[r] != 1) continue;
    const double a = lp.row_vals[lp.row_start[r]];
    if (a == 0 || lp.row_lb[r] != lp.row_ub[r] || !std::isfinite(lp.row_lb[r])) continue;
    const double w = lp.row_lb[r] / a;
    if (std::fma(w, a, -lp.row_lb[r]) != 0) return nan;  // not a double: left to the search
    if (!std::isnan(v) && v != w) return nan;            // rows that disagree: the same
    v = w;
  }
  if (std::isnan(v) || v < lp.col_lb[j] || v > lp.col_ub[j]) return nan;
  if (lp.is_int[j] && v != std::floor(v)) return nan;
  return v;
}

}  // namespace

FixedColumns fixed_columns(const LinearModel& lp) {
  FixedColumns f;
  std::vector<std::vector<long>> rows_of(lp.ncols);
  for (long r = 0; r < lp.nrows(); ++r)
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      std::vector<long>& in = rows_of[lp.row_cols[k]];
      if (in.empty() || in.back() != r) in.push_back(r);
    }
  std::vector<double> value(lp.ncols, std::nan(""));
  // the bounds of each row once its fixed terms are moved there; a row of fixed columns alone
  // must hold at their values, exactly, to be dropped
  std::vector<double> lb = lp.row_lb, ub = lp.row_ub;
  std::vector<long> free_terms(lp.nrows(), 0);
  for (long r = 0; r < lp.nrows(); ++r) free_terms[r] = lp.row_start[r + 1] - lp.row_start[r];
  bool any = false;
  for (long j = 0; j < lp.ncols; ++j) {
    const double v = fixed_value(lp, j, rows_of);
    if (std::isnan(v)) continue;
    // only a column in rows of its own: moved into a row shared with others, a fixed term
    // changes what the search makes of that row (`4*b2 - 1e14*b0 + 2*y5 == 20` left where
    // `- 1e15*k1` stood beside -3e15 lost its optimum)
    bool own_rows = true;
    for (long r : rows_of[j]) own_rows = own_rows && lp.row_start[r + 1] - lp.row_start[r] == 1;
    if (!own_rows) continue;
    // the bounds of its rows with its term moved, all exact, or the column stays
    std::vector<std::pair<long, std::pair<double, double>>> moved;
    bool exact = true;
    for (long r : rows_of[j]) {
      double a = 0;
      for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
        if (lp.row_cols[k] == j) a += lp.row_vals[k];
      double p = 0, l = lb[r], u = ub[r];
      exact = exact && exact_product(a, v, p);
      if (exact && std::isfinite(l)) exact = exact_difference(lb[r], p, l);
      if (exact && std::isfinite(u)) exact = exact_difference(ub[r], p, u);
      moved.push_back({r, {l, u}});
    }
    if (!exact) continue;
    for (const auto& [r, b] : moved) {
      lb[r] = b.first;
      ub[r] = b.second;
      --free_terms[r];
    }
    value[j] = v;
    any = true;
  }
  if (!any) return f;
  // a row left without terms must hold at 0, or the model is left whole for the search to say so
  for (long r = 0; r < lp.nrows(); ++r)
    if (free_terms[r] == 0 && (lb[r] > 0 || ub[r] < 0)) return f;
  LinearModel& left = f.left;
  left.maximize = lp.maximize;
  left.obj_constant = lp.obj_constant;
  left.infeasible = lp.infeasible;
  std::vector<long> place(lp.ncols, -1);
  for (long j = 0; j < lp.ncols; ++j) {
    if (!std::isnan(value[j])) {
      left.obj_constant += lp.obj[j] * value[j];
      continue;
    }
    place[j] = static_cast<long>(f.cols.size());
    f.cols.push_back(j);
    left.col_lb.push_back(lp.col_lb[j]);
    left.col_ub.push_back(lp.col_ub[j]);
    left.obj.push_back(lp.obj[j]);
    left.is_int.push_back(lp.is_int[j]);
  }
  left.ncols = static_cast<long>(f.cols.size());
  if (left.ncols == 0) return FixedColumns{};
  for (long r = 0; r < lp.nrows(); ++r) {
    if (free_terms[r] == 0) continue;
    f.rows.push_back(r);
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      if (place[lp.row_cols[k]] < 0) continue;
      left.row_cols.push_back(static_cast<int>(place[lp.row_cols[k]]));
      left.row_vals.push_back(lp.row_vals[k]);
    }
    left.row_start.push_back(static_cast<long>(left.row_vals.size()));
    left.row_lb.push_back(lb[r]);
    left.row_ub.push_back(ub[r]);
  }
  f.value = std::move(value);
  return f;
}

void answer_with_fixed(const LinearModel& lp, const FixedColumns& f, CbcOutcome& out) {
  if (!out.x.empty()) {
    std::vector<double> x = f.value;
    for (size_t j = 0; j < f.cols.size() && j < out.x.size(); ++j) x[f.cols[j]] = out.x[j];
    out.x = std::move(x);
    if (out.has_solution) out.objective = objective_at(lp, out.x);
  }
  auto row = [&](long& r) {
    if (r >= 0) r = f.rows[r];
  };
  auto col = [&](long& j) {
    if (j >= 0) j = f.cols[j];
  };
  row(out.breach.row);
  col(out.breach.col);
  row(out.big_row);
  row(out.reach_row);
  row(out.cut_row);
  row(out.wide_row);
  col(out.limit_col);
  if (!out.y.empty()) {
    std::vector<double> y(lp.nrows(), 0.0);
    for (size_t r = 0; r < f.rows.size() && r < out.y.size(); ++r) y[f.rows[r]] = out.y[r];
    out.y = std::move(y);
  }
}

}  // namespace velda::core
