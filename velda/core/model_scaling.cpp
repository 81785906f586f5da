// The model in the units the solver searches: rows and continuous columns multiplied by powers
// of two so that their numbers lie near 1 (see model_scaling.hpp).
#include "velda/core/model_scaling.hpp"

#include <algorithm>
#include <cmath>

namespace velda::core {
namespace {

// Numbers within this factor of each other are searched as written.
constexpr double kCloseTogether = 128;

// Rounds of the fit: each sets every row's exponent, then every column's, from the other's. A
// row's or column's bounds weigh as much as all its coefficients together, so each round closes
// at least half of what is left of the fit.
constexpr int kFitRounds = 12;

// A continuous column's cost stays at least 2^-13 (about 1e-4) a unit once scaled, well above
// the solver's tolerance on reduced costs (1e-7): 7*w beside 1e16*w in a row would otherwise
// reach the search as a cost of 6e-12, taken for none.
constexpr double kLog2LeastCost = -13;

// A continuous column that only fills the gaps of rows of whole amounts (s in 0..1 beside
// weights of 1e6) may take a unit this many powers of two past its bound, so that its
// coefficient nears theirs: its bound, 2^-14 of a unit, stays hundreds of times CBC's
// tolerance.
constexpr double kLog2SlackRoom = 14;

// A scaled number stays this far inside the doubles' range.
constexpr int kExponentRoom = 900;

double log2_of(double v) {
  return std::log2(std::fabs(v));
}

bool counts(double v) {
  return v != 0 && std::isfinite(v);
}

// True where the model's numbers (coefficients, row bounds, continuous columns' bounds, other
// than 0 and infinite) lie within kCloseTogether of each other.
bool close_together(const LinearModel& lp) {
  double smallest = kInf, largest = 0;
  auto take = [&](double v) {
    if (!counts(v)) return;
    smallest = std::min(smallest, std::fabs(v));
    largest = std::max(largest, std::fabs(v));
  };
  for (size_t k = 0; k < lp.row_vals.size(); ++k) take(lp.row_vals[k]);
  for (long r = 0; r < lp.nrows(); ++r) {
    take(lp.row_lb[r]);
    take(lp.row_ub[r]);
  }
  for (long j = 0; j < lp.ncols; ++j)
    if (!lp.is_int[j]) {
      take(lp.col_lb[j]);
      take(lp.col_ub[j]);
    }
  return largest <= kCloseTogether * smallest;
}

// True where every row of integer columns alone has its largest coefficient within
// kCloseTogether of 1: the search derives its cuts from such rows as written (a budget row of
// 1.4e9 to 1.6e10 cents, close together, gave cuts that passed the optimum).
bool integer_rows_near_one(const LinearModel& lp) {
  for (long r = 0; r < lp.nrows(); ++r) {
    double largest = 0;
    bool integers = true;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1] && integers; ++k) {
      integers = lp.is_int[lp.row_cols[k]];
      largest = std::max(largest, std::fabs(lp.row_vals[k]));
    }
    if (integers && largest > 0 && (largest > kCloseTogether || largest * kCloseTogether < 1))
      return false;
  }
  return true;
}

// True where every number of `lp` scaled by `s` stays a normal double well inside the range.
bool fits(const LinearModel& lp, const Scaling& s) {
  auto fine = [](double v, int e) {
    if (!counts(v)) return true;
    int have = 0;
    std::frexp(v, &have);
    return std::abs(have + e) <= kExponentRoom;
  };
  for (long r = 0; r < lp.nrows(); ++r) {
    if (!fine(lp.row_lb[r], s.row[r]) || !fine(lp.row_ub[r], s.row[r])) return false;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
      if (!fine(lp.row_vals[k], s.row[r] + s.col[lp.row_cols[k]])) return false;
  }
  for (long j = 0; j < lp.ncols; ++j)
    if (!fine(lp.obj[j], s.col[j]) || !fine(lp.col_lb[j], -s.col[j]) ||
        !fine(lp.col_ub[j], -s.col[j]))
      return false;
  return true;
}

// True where row `r` holds integer columns and continuous ones that, all bounded, together move
// it by less than its least integer coefficient: its amounts are whole ones, and the continuous
// columns only fill the gaps between them (sum of wt * x plus s in 0..1 within a capacity).
bool whole_amounts_row(const LinearModel& lp, long r) {
  double least_integer = kInf, reach = 0;
  for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
    const long j = lp.row_cols[k];
    const double a = std::fabs(lp.row_vals[k]);
    if (lp.is_int[j]) {
      if (a > 0) least_integer = std::min(least_integer, a);
    } else {
      reach += a * (lp.col_ub[j] - lp.col_lb[j]);
    }
  }
  return std::isfinite(least_integer) && reach < least_integer;  // NaN or inf: no
}

}  // namespace

Scaling choose_scaling(const LinearModel& lp) {
  if (lp.nrows() == 0 || (close_together(lp) && integer_rows_near_one(lp))) return {};
  const long nrows = lp.nrows();
  // log2 of the row and column factors; a number a of row r and column j becomes about
  // a * 2^(row[r] + col[j]), and the fit brings the logarithms of those products near 0.
  std::vector<double> row(nrows, 0.0), col(lp.ncols, 0.0);
  std::vector<double> col_sum(lp.ncols), col_count(lp.ncols);
  // A row is fitted to its continuous coefficients and its bounds: an integer's coefficient is
  // a number the row must carry as it is (M in bake <= M * fire).
  // Its bounds count only in a row of continuous columns alone: where integers take part, their
  // whole terms may carry the bound (-5*y - 1e11*b == -100000000046.75 leaves y at 9.35), and
  // the continuous columns need not reach it.
  std::vector<char> has_continuous(nrows, 0), has_integer(nrows, 0);
  for (long r = 0; r < nrows; ++r)
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
      (lp.is_int[lp.row_cols[k]] ? has_integer[r] : has_continuous[r]) = 1;
  // A column's own bounds count only where no row's bound measures it: a row of continuous
  // columns with a bound other than 0 gives the size of its values, and a bound such as
  // bake in 0..1e8 beside it is a cap far from them. Its unit never passes its smallest bound
  // (w in -1..16 beside 2.5e17*z stays in units of at most 1).
  std::vector<char> measured(lp.ncols, 0);
  for (long r = 0; r < nrows; ++r) {
    if (has_integer[r] || !(counts(lp.row_lb[r]) || counts(lp.row_ub[r]))) continue;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) measured[lp.row_cols[k]] = 1;
  }
  // A row of integer columns alone is divided by the power of two nearest its largest
  // coefficient: its whole values stay whole, and the search derives its cuts from numbers near
  // 1 (a capacity in bytes beside 1.65e12*place gives cuts that pass the optimum). So is a row of
  // whole amounts whose continuous columns only fill the gaps (whole_amounts_row), whose
  // continuous columns then take units that bring them near the rest (kLog2SlackRoom). A row
  // over an integer column without a bound keeps its units: there CBC's tolerance, once the row
  // is scaled, takes 1e7*x - 1e7*y == 5 for met at x = y and never ends its search.
  std::vector<char> whole(nrows, 0);
  for (long r = 0; r < nrows; ++r) {
    if (has_continuous[r] && !whole_amounts_row(lp, r)) continue;
    double largest = 0;
    bool bounded = true;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      const long j = lp.row_cols[k];
      if (!lp.is_int[j]) continue;
      bounded = bounded && std::isfinite(lp.col_lb[j]) && std::isfinite(lp.col_ub[j]);
      if (counts(lp.row_vals[k])) largest = std::max(largest, std::fabs(lp.row_vals[k]));
    }
    if (largest > 0 && bounded) {
      row[r] = -std::log2(largest);
      whole[r] = 1;
    }
  }
  // the continuous columns of such rows alone: their units follow the rows, not their bounds
  std::vector<char> slack(lp.ncols, 0);
  for (long r = 0; r < nrows; ++r)
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
      if (!lp.is_int[lp.row_cols[k]]) slack[lp.row_cols[k]] = 1;
  for (long r = 0; r < nrows; ++r)
    if (!whole[r])
      for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) slack[lp.row_cols[k]] = 0;
  for (int round = 0; round < kFitRounds; ++round) {
    for (long r = 0; r < nrows; ++r) {
      if (!has_continuous[r] || whole[r]) continue;
      double sum = 0, count = 0;
      for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
        if (counts(lp.row_vals[k]) && !lp.is_int[lp.row_cols[k]]) {
          sum += log2_of(lp.row_vals[k]) + col[lp.row_cols[k]];
          ++count;
        }
      const double weight = std::max(1.0, count);  // the bounds weigh as much as the terms
      for (double b : {lp.row_lb[r], lp.row_ub[r]})
        if (counts(b) && !has_integer[r]) {
          sum += weight * log2_of(b);
          count += weight;
        }
      row[r] = count > 0 ? -sum / count : 0;
    }
    std::fill(col_sum.begin(), col_sum.end(), 0.0);
    std::fill(col_count.begin(), col_count.end(), 0.0);
    for (long r = 0; r < nrows; ++r)
      for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
        if (counts(lp.row_vals[k])) {
          col_sum[lp.row_cols[k]] -= log2_of(lp.row_vals[k]) + row[r];
          col_count[lp.row_cols[k]] += 1;
        }
    for (long j = 0; j < lp.ncols; ++j) {
      if (lp.is_int[j]) continue;  // whole values stay whole
      const double weight = std::max(1.0, col_count[j]);
      double unit_at_most = kInf;  // a unit past its smallest bound would take it for 0
      for (double b : {lp.col_lb[j], lp.col_ub[j]}) {
        if (!counts(b)) continue;
        unit_at_most = std::min(unit_at_most, log2_of(b) + (slack[j] ? kLog2SlackRoom : 0));
        if (measured[j] || slack[j]) continue;
        col_sum[j] += weight * log2_of(b);
        col_count[j] += weight;
      }
      // a unit so small that the solver's tolerance on costs no longer sees its cost
      const double unit_at_least = counts(lp.obj[j]) ? kLog2LeastCost - log2_of(lp.obj[j]) : -kInf;
      col[j] = std::min(std::max(col_count[j] > 0 ? col_sum[j] / col_count[j] : 0, unit_at_least),
                        unit_at_most);
    }
  }
  Scaling s;
  s.row.resize(nrows);
  s.col.resize(lp.ncols);
  bool any = false;
  for (long r = 0; r < nrows; ++r) any |= (s.row[r] = static_cast<int>(std::lround(row[r]))) != 0;
  for (long j = 0; j < lp.ncols; ++j)
    any |= (s.col[j] = static_cast<int>(std::lround(col[j]))) != 0;
  if (!any || !fits(lp, s)) return {};
  return s;
}

LinearModel scaled_model(const LinearModel& lp, const Scaling& s) {
  LinearModel scaled = lp;
  scaled.units_scaled = true;
  for (long j = 0; j < lp.ncols; ++j) {
    scaled.obj[j] = std::ldexp(lp.obj[j], s.col[j]);
    scaled.col_lb[j] = std::ldexp(lp.col_lb[j], -s.col[j]);
    scaled.col_ub[j] = std::ldexp(lp.col_ub[j], -s.col[j]);
  }
  for (long r = 0; r < lp.nrows(); ++r) {
    scaled.row_lb[r] = std::ldexp(lp.row_lb[r], s.row[r]);
    scaled.row_ub[r] = std::ldexp(lp.row_ub[r], s.row[r]);
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
      scaled.row_vals[k] = std::ldexp(lp.row_vals[k], s.row[r] + s.col[lp.row_cols[k]]);
  }
  return scaled;
}

ScaledModel model_in_units(const LinearModel& lp) {
  ScaledModel m;
  m.written = &lp;
  m.scaling = choose_scaling(lp);
  if (!m.scaling.empty()) m.in_units = scaled_model(lp, m.scaling);
  return m;
}

}  // namespace velda::core
