#include "velda/core/row_strengthening.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "velda/core/model_arithmetic/row_ratios.hpp"

namespace velda::core {
namespace {

// Passes over the rows: a bound tightened in one row tightens others in the next pass.
constexpr int kPasses = 8;
// Room left for rounding an integer's propagated bound to a whole number, relative to it.
constexpr double kBoundRoom = 1e-9;
// Bounds from this magnitude on are not kept: CLP takes them as hardly any bound, and they are
// what a big coefficient itself implies (bake <= 1e16 from bake <= 1e16 * fire).
constexpr double kLargestBound = 1e15;
// A bound is tightened only where it moves by more than this share of its magnitude, and a
// coefficient only where it comes down by more than this share of itself.
constexpr double kWorthIt = 1e-6;
constexpr double kCoefficientWorthIt = 1e-3;
// A big coefficient reaches a solver where it is more than this many times the row's own
// numbers (its bounds, its smallest coefficient): a budget row of 1.5e7 per server under 1.2e8 is
// no big-M row, a link of 1e12 on a fire under 0 is.
constexpr double kBigOverScale = 1e3;

// What the rounding of a sum of `n` terms may miss by, given the magnitudes summed: several times
// the error bound of adding them one by one.
double rounding_room(long n, double magnitudes) {
  return 8.0 * static_cast<double>(n + 4) * std::numeric_limits<double>::epsilon() * magnitudes;
}

// A sum of terms of which `open` are infinite.
struct Reach {
  double finite = 0;
  long open = 0;
  // The sum without a term worth `own`: finite only where every other term is.
  double without(double own) const {
    if (std::isinf(own)) return open == 1 ? finite : kInf;
    return open == 0 ? finite - own : kInf;
  }
};

bool tighten_upper(LinearModel& m, long j, double ub) {
  if (!(std::fabs(ub) < kLargestBound)) return false;
  if (m.is_int[j]) ub = std::floor(ub + std::max(1e-6, kBoundRoom * std::fabs(ub)));
  const double lo = m.col_lb[j], hi = m.col_ub[j];
  if (std::isfinite(hi) && ub >= hi - kWorthIt * std::max(1.0, std::fabs(hi))) return false;
  if (ub < lo) {
    if (ub < lo - kWorthIt * std::max(1.0, std::fabs(lo))) return false;  // left to the search
    ub = lo;
  }
  m.col_ub[j] = ub;
  return true;
}

bool tighten_lower(LinearModel& m, long j, double lb) {
  if (!(std::fabs(lb) < kLargestBound)) return false;
  if (m.is_int[j]) lb = std::ceil(lb - std::max(1e-6, kBoundRoom * std::fabs(lb)));
  const double lo = m.col_lb[j], hi = m.col_ub[j];
  if (std::isfinite(lo) && lb <= lo + kWorthIt * std::max(1.0, std::fabs(lo))) return false;
  if (lb > hi) {
    if (lb > hi + kWorthIt * std::max(1.0, std::fabs(hi))) return false;
    lb = hi;
  }
  m.col_lb[j] = lb;
  return true;
}

// One pass of propagation over row `r`: each column bounded by what the row's bounds leave it
// once every other term is at its least (upper bound) or most (lower bound). The terms are those
// of the bounds at the start of the row, which only loosens what a bound tightened within it
// would give.
long propagate_row(LinearModel& m, long r, std::vector<double>& least, std::vector<double>& most,
                   BoundOrigins* origins) {
  const double lo = m.row_lb[r], hi = m.row_ub[r];
  if (!std::isfinite(lo) && !std::isfinite(hi)) return 0;
  const long start = m.row_start[r], n = m.row_start[r + 1] - start;
  least.assign(n, 0);
  most.assign(n, 0);
  Reach low, high;
  double size = 0;
  for (long i = 0; i < n; ++i) {
    const long j = m.row_cols[start + i];
    const double a = m.row_vals[start + i];
    if (a == 0) continue;
    least[i] = least_term(a, m.col_lb[j], m.col_ub[j]);
    most[i] = most_term(a, m.col_lb[j], m.col_ub[j]);
    for (auto [t, sum] : {std::pair{least[i], &low}, std::pair{most[i], &high}}) {
      if (std::isinf(t)) {
        ++sum->open;
      } else {
        sum->finite += t;
        size += std::fabs(t);
      }
    }
  }
  if (low.open > 1 && high.open > 1) return 0;
  long tightened = 0;
  for (long i = 0; i < n; ++i) {
    const long j = m.row_cols[start + i];
    const double a = m.row_vals[start + i];
    if (a == 0) continue;
    if (std::isfinite(hi)) {  // a * x <= hi - the others at their least
      const double others = low.without(least[i]);
      if (std::isfinite(others)) {
        const double room = rounding_room(n, size + std::fabs(hi));
        const double limit = (hi - others + room) / a;
        const bool upper = a > 0;
        if (upper ? tighten_upper(m, j, limit) : tighten_lower(m, j, limit)) {
          ++tightened;
          if (origins) (upper ? origins->ub : origins->lb)[j] = r;
        }
      }
    }
    if (std::isfinite(lo)) {  // a * x >= lo - the others at their most
      const double others = high.without(most[i]);
      if (std::isfinite(others)) {
        const double room = rounding_room(n, size + std::fabs(lo));
        const double limit = (lo - others - room) / a;
        const bool upper = a < 0;
        if (upper ? tighten_upper(m, j, limit) : tighten_lower(m, j, limit)) {
          ++tightened;
          if (origins) (upper ? origins->ub : origins->lb)[j] = r;
        }
      }
    }
  }
  return tightened;
}

// Sums in 113 bits: a product of two doubles is exact in it, so the new numbers below are the
// exact ones until they are rounded to doubles, and that rounding is the only room they leave.
using Wide = __float128;

// `v` rounded to a double away from zero, or upwards: the side that only loosens a row.
double away_from_zero(Wide v) {
  double d = static_cast<double>(v);
  if (v > 0 && static_cast<Wide>(d) < v) d = std::nextafter(d, kInf);
  if (v < 0 && static_cast<Wide>(d) > v) d = std::nextafter(d, -kInf);
  return d;
}
double upwards(Wide v) {
  double d = static_cast<double>(v);
  if (static_cast<Wide>(d) < v) d = std::nextafter(d, kInf);
  return d;
}

// Strengthens the coefficients of row `r`, read as sum(a x) <= b with `sign` (1 for a row with
// an upper bound, -1 for one with a lower bound, whose terms and bound are negated). The new
// coefficient and bound are computed exactly and rounded to the side that loosens the row, so
// `x <= 5 + M*(1-y)` with x up to 100 becomes `x + 95*y <= 100` at any M a double holds exactly
// with 5 added.
long strengthen_row(LinearModel& m, long r, double sign) {
  const long start = m.row_start[r], end = m.row_start[r + 1];
  Wide b = sign * (sign > 0 ? m.row_ub[r] : m.row_lb[r]);
  Wide reach = 0;
  for (long k = start; k < end; ++k) {
    const long j = m.row_cols[k];
    const double a = sign * m.row_vals[k];
    if (a == 0) continue;  // a slack taken out of its row
    const double x = a > 0 ? m.col_ub[j] : m.col_lb[j];
    if (!std::isfinite(x)) return 0;
    reach += static_cast<Wide>(a) * x;
  }
  if (reach <= b) return 0;  // the row holds whatever the columns take
  long count = 0;
  for (long k = start; k < end; ++k) {
    const long j = m.row_cols[k];
    if (!m.is_int[j]) continue;
    const double a = sign * m.row_vals[k], lo = m.col_lb[j], hi = m.col_ub[j];
    if (lo == hi) continue;
    const Wide own = static_cast<Wide>(a) * (a > 0 ? hi : lo);
    const Wide rest = reach - own;
    // The integer one step from the bound at which it reaches most leaves the row holding
    // whatever the others take; its coefficient comes down to what they reach past the row's
    // bound with the integer at that bound, and the row stays the same there.
    const double at = a < 0 ? lo : hi;
    const Wide exact =
        a < 0 ? (b - static_cast<Wide>(a) * at) - rest : rest + static_cast<Wide>(a) * at - b;
    const double strong = away_from_zero(exact);
    const bool down = a < 0 ? strong < 0 && strong > a * (1 - kCoefficientWorthIt)
                            : strong > 0 && strong < a * (1 - kCoefficientWorthIt);
    if (!down) continue;
    if (at != 0) b += (static_cast<Wide>(strong) - a) * at;
    m.row_vals[k] = sign * strong;
    reach = rest + static_cast<Wide>(strong) * (strong > 0 ? hi : lo);
    ++count;
  }
  if (count > 0) {
    const double bound = upwards(b);
    (sign > 0 ? m.row_ub[r] : m.row_lb[r]) = sign * bound;
  }
  return count;
}

// Strengthens row `r`, an equality or a ranged row, read without its slack (`slack`) as the
// one-sided row that it is: `draw + spare == M * drilled` with spare from 0 up is
// `draw - M * drilled <= 0`. Where a coefficient comes down, the row stays one-sided with the
// slack's coefficient 0, for the caller to take out; else it is left as it was.
long strengthen_without_slack(LinearModel& m, long r, const RowSlack& slack) {
  const double lo = m.row_lb[r], hi = m.row_ub[r], a = m.row_vals[slack.entry];
  m.row_vals[slack.entry] = 0;
  const bool upper = std::isinf(slack.most);
  // rest + slack's term within [lo, hi] for some term from `least` up holds exactly where
  // rest <= hi - least; for some term up to `most`, where rest >= lo - most
  if (upper) {
    m.row_lb[r] = -kInf;
    m.row_ub[r] = upwards(static_cast<Wide>(hi) - slack.least);
  } else {
    m.row_lb[r] = -upwards(static_cast<Wide>(slack.most) - lo);
    m.row_ub[r] = kInf;
  }
  const long count = strengthen_row(m, r, upper ? 1.0 : -1.0);
  if (count == 0) {
    m.row_vals[slack.entry] = a;
    m.row_lb[r] = lo;
    m.row_ub[r] = hi;
  }
  return count;
}

// `m` without the entries at `dropped`, in ascending order.
void drop_entries(LinearModel& m, const std::vector<long>& dropped) {
  GrowBuffer<int> cols;
  GrowBuffer<double> vals;
  size_t d = 0;
  long start = m.row_start[0];
  for (long r = 0; r < m.nrows(); ++r) {
    const long end = m.row_start[r + 1];
    m.row_start[r] = static_cast<long>(vals.size());
    for (long k = start; k < end; ++k) {
      if (d < dropped.size() && dropped[d] == k) {
        ++d;
        continue;
      }
      cols.push_back(m.row_cols[k]);
      vals.push_back(m.row_vals[k]);
    }
    start = end;
  }
  m.row_start[m.nrows()] = static_cast<long>(vals.size());
  m.row_cols = std::move(cols);
  m.row_vals = std::move(vals);
}

}  // namespace

long propagate_bounds(LinearModel& m, BoundOrigins* origins) {
  if (origins) {
    origins->lb.assign(m.ncols, -1);
    origins->ub.assign(m.ncols, -1);
  }
  long total = 0;
  std::vector<double> least, most;
  for (int pass = 0; pass < kPasses; ++pass) {
    long tightened = 0;
    for (long r = 0; r < m.nrows(); ++r) tightened += propagate_row(m, r, least, most, origins);
    total += tightened;
    if (tightened == 0) break;
  }
  return total;
}

long strengthen_coefficients(LinearModel& m, const std::vector<RowSlack>& slacks) {
  long count = 0;
  std::vector<long> dropped;
  for (long r = 0; r < m.nrows(); ++r) {
    const bool upper = std::isfinite(m.row_ub[r]), lower = std::isfinite(m.row_lb[r]);
    if (upper != lower) {
      count += strengthen_row(m, r, upper ? 1.0 : -1.0);
    } else if (upper && r < static_cast<long>(slacks.size()) && slacks[r].entry >= 0) {
      const long brought = strengthen_without_slack(m, r, slacks[r]);
      if (brought > 0) dropped.push_back(slacks[r].entry);
      count += brought;
    }
  }
  if (!dropped.empty()) drop_entries(m, dropped);
  return count;
}

StrengthenedModel strengthen(const LinearModel& lp) {
  StrengthenedModel s{lp, 0, 0};
  s.bounds = propagate_bounds(s.lp);
  s.coefficients = strengthen_coefficients(s.lp, row_slacks(lp));
  // The rows imply the continuous columns' propagated bounds, so the model keeps its own: a
  // solver's point then never lies on the room a propagated bound leaves for rounding.
  for (long j = 0; j < lp.ncols; ++j)
    if (!lp.is_int[j]) {
      s.lp.col_lb[j] = lp.col_lb[j];
      s.lp.col_ub[j] = lp.col_ub[j];
    }
  return s;
}

long big_coefficient_row(const LinearModel& lp) {
  LinearModel m = lp;
  BoundOrigins origins;
  propagate_bounds(m, &origins);
  long row = -1;
  double widest = 0;
  for (long r = 0; r < m.nrows(); ++r) {
    const long start = m.row_start[r], end = m.row_start[r + 1];
    double smallest = kInf, largest = 0;
    for (long k = start; k < end; ++k) {
      smallest = std::min(smallest, std::fabs(m.row_vals[k]));
      largest = std::max(largest, std::fabs(m.row_vals[k]));
    }
    const double ratio = largest / smallest;
    if (ratio < kBigMRatio || ratio <= widest) continue;
    // How far each column reaches within its bounds, but for a bound this row itself gave it.
    Reach reach;
    for (long k = start; k < end; ++k) {
      const long j = m.row_cols[k];
      const double lo = origins.lb[j] == r ? lp.col_lb[j] : m.col_lb[j];
      const double hi = origins.ub[j] == r ? lp.col_ub[j] : m.col_ub[j];
      const double t = std::fabs(m.row_vals[k]) * std::max(std::fabs(lo), std::fabs(hi));
      if (std::isinf(t))
        ++reach.open;
      else
        reach.finite += t;
    }
    double scale = smallest;  // of the row's own numbers
    for (double b : {m.row_lb[r], m.row_ub[r]})
      if (std::isfinite(b)) scale = std::max(scale, std::fabs(b));
    for (long k = start; k < end; ++k) {
      const long j = m.row_cols[k];
      const double a = std::fabs(m.row_vals[k]);
      // a fixed integer takes no value that the solver could take as whole
      if (!m.is_int[j] || m.col_lb[j] == m.col_ub[j] || a < kBigMRatio * smallest ||
          a <= kBigOverScale * scale)
        continue;
      const double lo = origins.lb[j] == r ? lp.col_lb[j] : m.col_lb[j];
      const double hi = origins.ub[j] == r ? lp.col_ub[j] : m.col_ub[j];
      const double others = reach.without(a * std::max(std::fabs(lo), std::fabs(hi)));
      if (std::isinf(others) || a > others * (1 + kBoundRoom) + 1) {
        widest = ratio;
        row = r;
        break;
      }
    }
  }
  return row;
}

}  // namespace velda::core
