// Points that hold with their integers whole (see whole_points.hpp).
#include "velda/core/whole_points.hpp"

#include <algorithm>
#include <cmath>

#include "velda/core/lp_proofs.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"

namespace velda::core {
namespace {

// Sums in 113 bits, where a product of two doubles is exact.
using Wide = __float128;

}  // namespace

// Each integer column is rounded to the nearest whole number and clamped into its bounds. The
// continuous columns are then solved by CLP against rows whose bounds absorb those fixed terms.
// The result is returned only if the full model shows no breach.
std::vector<double> point_with_whole_integers(const LinearModel& lp, const std::vector<double>& x) {
  if (x.empty()) return {};
  // The continuous columns alone, with the integers' terms in the rows' bounds.
  LinearModel rest;
  std::vector<long> place(lp.ncols, -1);
  std::vector<double> fixed(lp.ncols, 0.0);
  for (long j = 0; j < lp.ncols; ++j) {
    if (lp.is_int[j]) {
      fixed[j] = std::clamp(std::round(x[j]), lp.col_lb[j], lp.col_ub[j]);
      // Rounding can give a negative zero; this assignment stores it as a plain zero.
      if (fixed[j] == 0) fixed[j] = 0;
      continue;
    }
    // An integer column keeps place -1, which routes its row terms into the fixed sum below.
    place[j] = rest.ncols++;
    rest.col_lb.push_back(lp.col_lb[j]);
    rest.col_ub.push_back(lp.col_ub[j]);
    rest.obj.push_back(lp.obj[j]);
    rest.is_int.push_back(0);
  }
  rest.maximize = lp.maximize;
  for (long r = 0; r < lp.nrows(); ++r) {
    Wide whole = 0;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      const long j = lp.row_cols[k];
      // Example: the row 2a + y <= 7 with a fixed at 3 gives whole = 6, so rest keeps y <= 1.
      if (place[j] < 0) {
        whole += static_cast<Wide>(lp.row_vals[k]) * fixed[j];
      } else {
        rest.row_cols.push_back(static_cast<int>(place[j]));
        rest.row_vals.push_back(lp.row_vals[k]);
      }
    }
    rest.row_start.push_back(static_cast<long>(rest.row_vals.size()));
    auto moved = [&](double b) {
      // Infinite bounds pass through unchanged; a finite bound is shifted in wide precision and
      // rounded to double once.
      return std::isfinite(b) ? static_cast<double>(static_cast<Wide>(b) - whole) : b;
    };
    rest.row_lb.push_back(moved(lp.row_lb[r]));
    rest.row_ub.push_back(moved(lp.row_ub[r]));
  }
  std::vector<double> point = fixed;
  if (rest.ncols > 0) {
    LpAnswer a = clp_answer(rest, false, false);
    if (a.status != 0) a = clp_answer(rest, true, true);  // any point, where no optimum is found
    if (a.status != 0) return {};
    // Each continuous value goes through printed_value, so the point checked is the one the result
    // prints.
    for (long j = 0; j < lp.ncols; ++j)
      if (place[j] >= 0) point[j] = printed_value(lp, j, a.x[place[j]]);
  }
  // CLP's tolerances can leave a breach in the original model, so the whole point is checked
  // again.
  if (first_breach(lp, point).found()) return {};
  return point;
}

std::vector<double> holding_point(const LinearModel& lp, const std::vector<double>& x) {
  if (x.empty()) return {};
  bool whole = true;
  // Every integer column must be exactly whole for x to be returned as it stands.
  for (long j = 0; j < lp.ncols && whole; ++j) whole = !lp.is_int[j] || x[j] == std::round(x[j]);
  if (whole && !first_breach(lp, x).found()) return x;
  std::vector<double> printed(x.size());
  for (long j = 0; j < lp.ncols; ++j) printed[j] = printed_value(lp, j, x[j]);
  if (!first_breach(lp, printed).found()) return printed;
  return point_with_whole_integers(lp, x);
}

std::vector<double> held(const LinearModel& lp, const std::vector<double>& x) {
  // A point of the wrong length is refused before any column is read.
  if (x.size() != static_cast<size_t>(lp.ncols)) return {};
  for (long j = 0; j < lp.ncols; ++j)
    if (lp.is_int[j] && x[j] != std::round(x[j])) return {};
  if (first_breach(lp, x).found()) return {};
  return x;
}

}  // namespace velda::core
