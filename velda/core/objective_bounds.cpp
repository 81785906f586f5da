#include "velda/core/objective_bounds.hpp"

#include <algorithm>
#include <cmath>

namespace velda::core {
namespace {

// Room left around a point's objective: a millionth of its terms, as a point is checked.
constexpr double kObjectiveRoom = 1e-6;
// Room left for the rounding of a sum of doubles, relative to the magnitudes summed. Looser
// bounds and larger coefficients than needed keep every point, so the room only costs tightness.
constexpr double kSumRoom = 1e-9;

// The cheapest the objective term `cost * x` gets within x's bounds (minimizing); -inf for none.
double cheapest_term(double cost, double lo, double hi) {
  if (cost == 0) return 0;
  return cost > 0 ? cost * lo : cost * hi;
}

// Bounds each continuous column by `limit` on the objective (minimizing, without its constant):
// cost_j * x_j <= limit - the cheapest of every other term, where every other term has one.
void bound_by_objective(LinearModel& m, double limit) {
  const double sense = m.maximize ? -1 : 1;
  double cheapest = 0, size = std::fabs(limit);
  long open = 0;  // terms that get cheaper without limit
  for (long j = 0; j < m.ncols; ++j) {
    const double t = cheapest_term(sense * m.obj[j], m.col_lb[j], m.col_ub[j]);
    if (std::isinf(t)) {
      ++open;
    } else {
      cheapest += t;
      size += std::fabs(t);
    }
  }
  if (open > 1) return;
  for (long j = 0; j < m.ncols; ++j) {
    const double cost = sense * m.obj[j];
    if (m.is_int[j] || cost == 0) continue;
    const double own = cheapest_term(cost, m.col_lb[j], m.col_ub[j]);
    if (open == 1 && !std::isinf(own)) continue;  // another term gets cheaper without limit
    const double rest = std::isinf(own) ? cheapest : cheapest - own;
    const double room = limit - rest + kSumRoom * size;  // cost * x_j <= room
    double bound = room / cost;
    bound += (cost > 0 ? 1 : -1) * kSumRoom * std::fabs(bound);
    if (cost > 0 && bound < m.col_ub[j]) m.col_ub[j] = std::max(bound, m.col_lb[j]);
    if (cost < 0 && bound > m.col_lb[j]) m.col_lb[j] = std::min(bound, m.col_ub[j]);
  }
}

// In each row with one finite bound whose other columns have finite bounds, brings the
// coefficient of an integer column from 0 that moves the row towards that bound down to how far
// the other columns can pass it: at 0 the row is the same, and from 1 on it holds whatever
// they take. Returns the number of coefficients brought down.
long bring_down_big_coefficients(LinearModel& m) {
  long count = 0;
  for (long r = 0; r < m.nrows(); ++r) {
    const double lo = m.row_lb[r], hi = m.row_ub[r];
    if (std::isfinite(lo) == std::isfinite(hi)) continue;
    const bool upper = std::isfinite(hi);
    // The row's farthest reach towards its bound; an integer column from 0 that moves the row
    // that way reaches farthest at 0.
    double reach = 0, size = 0;
    bool bounded = true;
    for (long k = m.row_start[r]; k < m.row_start[r + 1] && bounded; ++k) {
      const long j = m.row_cols[k];
      const double a = m.row_vals[k];
      const double term = (a > 0) == upper ? a * m.col_ub[j] : a * m.col_lb[j];
      bounded = std::isfinite(term);
      reach += term;
      size += std::fabs(term);
    }
    if (!bounded) continue;
    const double bound = upper ? hi : lo;
    const double past = upper ? reach - bound : bound - reach;
    if (past <= 0) continue;  // the row holds whatever the columns take
    const double needed = past + kSumRoom * (size + std::fabs(bound));
    for (long k = m.row_start[r]; k < m.row_start[r + 1]; ++k) {
      const long j = m.row_cols[k];
      const double a = m.row_vals[k];
      if (!m.is_int[j] || m.col_lb[j] != 0 || (a < 0) != upper || std::fabs(a) <= needed) continue;
      m.row_vals[k] = upper ? -needed : needed;
      ++count;
    }
  }
  return count;
}

}  // namespace

NarrowedModel within_objective(const LinearModel& lp, double objective, double terms) {
  NarrowedModel narrowed{lp, 0};
  const double sense = lp.maximize ? -1 : 1;
  const double limit =
      sense * (objective - lp.obj_constant) + kObjectiveRoom * std::max(1.0, terms);
  bound_by_objective(narrowed.lp, limit);
  narrowed.coefficients = bring_down_big_coefficients(narrowed.lp);
  return narrowed;
}

}  // namespace velda::core
