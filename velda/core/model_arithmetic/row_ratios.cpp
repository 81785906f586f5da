// How far apart a row's numbers lie (see row_ratios.hpp).
#include "velda/core/model_arithmetic/row_ratios.hpp"

#include <algorithm>
#include <cmath>

namespace velda::core {
namespace {

// Past this ratio of a row's continuous numbers, in the units the model is searched in, the
// solver's answer is in doubt.
constexpr double kDoubtRatio = 1e4;

}  // namespace

// A row counts if any of its columns is integer, and its continuous coefficients enter the ratio
// too: 1e6 * y + x with y integer gives 1e6, exactly kBigMRatio. A row with no entries is skipped.
double integer_row_ratio(const LinearModel& lp) {
  double ratio = 0;
  for (long r = 0; r < lp.nrows(); ++r) {
    bool integer = false;
    double smallest = kInf, largest = 0;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      integer = integer || lp.is_int[lp.row_cols[k]];
      const double a = std::fabs(lp.row_vals[k]);
      smallest = std::min(smallest, a);
      largest = std::max(largest, a);
    }
    if (integer) ratio = std::max(ratio, largest / smallest);
  }
  return ratio;
}

long integer_row_far_apart(const LinearModel& written) {
  const LinearModel& lp = written;
  for (long r = 0; r < lp.nrows(); ++r) {
    // An empty row starts false and is never returned.
    bool integers = lp.row_start[r] < lp.row_start[r + 1];
    double smallest = kInf, largest = 0;
    // The scan stops at the first continuous column, which leaves `integers` false and the row
    // skipped; zero coefficients are passed over.
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1] && integers; ++k) {
      integers = lp.is_int[lp.row_cols[k]];
      const double a = std::fabs(lp.row_vals[k]);
      if (a == 0) continue;
      smallest = std::min(smallest, a);
      largest = std::max(largest, a);
    }
    // Far from 1 means above 128 or below 1/128: in b + 8*n >= 24.5 the largest is 8, so that row
    // is left alone even though its ratio is 8.
    const bool far_from_one = largest > kFarFromOne || largest * kFarFromOne < 1;
    if (integers && far_from_one && largest >= kCutRatio * smallest) return r;
  }
  return -1;
}

// Zeros and infinities are skipped, so a row with only zero coefficients and no finite bounds
// keeps smallest infinite and largest 0.
RowSpread row_spread(const LinearModel& lp, long r, bool bounds) {
  RowSpread s;
  auto count = [&](double v) {
    if (v == 0 || !std::isfinite(v)) return;
    s.smallest = std::min(s.smallest, std::fabs(v));
    s.largest = std::max(s.largest, std::fabs(v));
  };
  for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) count(lp.row_vals[k]);
  if (bounds) {
    count(lp.row_lb[r]);
    count(lp.row_ub[r]);
  }
  return s;
}

bool numbers_far_apart(const LinearModel& lp) {
  for (long r = 0; r < lp.nrows(); ++r) {
    const RowSpread s = row_spread(lp, r, true);
    // A row with nothing counted compares 0 against infinity, which is false.
    if (s.largest >= kBigMRatio * s.smallest) return true;
  }
  return false;
}

bool wide_numbers(const LinearModel& lp) {
  return wide_numbers_row(lp) >= 0;
}

// Integer coefficients feed only `smallest_integer`; for 7 * k beside 2.5e8 * y, 2.5e8 >= 1e4 * 7,
// so the row is returned before its bounds are looked at.
long wide_numbers_row(const LinearModel& lp) {
  for (long r = 0; r < lp.nrows(); ++r) {
    double smallest = kInf, largest = 0, smallest_integer = kInf;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      const double a = std::fabs(lp.row_vals[k]);
      if (lp.is_int[lp.row_cols[k]]) {
        if (a > 0) smallest_integer = std::min(smallest_integer, a);
        continue;
      }
      smallest = std::min(smallest, a);
      largest = std::max(largest, a);
    }
    const bool continuous = largest > 0;
    if (continuous && largest >= kDoubtRatio * smallest_integer) return r;
    // Bounds always raise `largest`, but lower `smallest` only when the row has continuous terms.
    for (double b : {lp.row_lb[r], lp.row_ub[r]}) {
      if (!std::isfinite(b)) continue;
      largest = std::max(largest, std::fabs(b));
      // a bound far below the continuous terms is a tolerance's worth of them
      if (b != 0 && continuous) smallest = std::min(smallest, std::fabs(b));
    }
    // a ranged row's width is a number the row must resolve too
    const double width = lp.row_ub[r] - lp.row_lb[r];
    // For 1 <= x <= 1.0001 the width is 1e-4, and largest 1.0001 >= 1e4 * 1e-4, so the row is
    // returned.
    if (width > 0 && std::isfinite(width)) smallest = std::min(smallest, width);
    if (largest >= kDoubtRatio * smallest) return r;
  }
  return -1;
}

}  // namespace velda::core
