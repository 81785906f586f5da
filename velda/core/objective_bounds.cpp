#include "velda/core/objective_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "velda/core/row_strengthening.hpp"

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

}  // namespace

NarrowedModel within_objective(const LinearModel& lp, double objective, double terms) {
  NarrowedModel narrowed{lp, 0};
  const double sense = lp.maximize ? -1 : 1;
  const double limit =
      sense * (objective - lp.obj_constant) + kObjectiveRoom * std::max(1.0, terms);
  // The rows' bounds first (z >= -10 gives the free column z a cheapest term), then the
  // objective's, then the rows' again with those.
  LinearModel& m = narrowed.lp;
  propagate_bounds(m);
  const std::vector<double> row_lb = m.col_lb, row_ub = m.col_ub;
  bound_by_objective(m, limit);
  // The model keeps a continuous column's own bounds, or the objective's where they are
  // tighter than the rows': the rows imply what they give.
  std::vector<double> kept_lb = lp.col_lb, kept_ub = lp.col_ub;
  for (long j = 0; j < lp.ncols; ++j) {
    if (lp.is_int[j]) continue;
    if (m.col_lb[j] > row_lb[j]) kept_lb[j] = m.col_lb[j];
    if (m.col_ub[j] < row_ub[j]) kept_ub[j] = m.col_ub[j];
  }
  StrengthenedModel strong = strengthen(m);
  m = std::move(strong.lp);
  for (long j = 0; j < lp.ncols; ++j)
    if (!lp.is_int[j]) {
      m.col_lb[j] = kept_lb[j];
      m.col_ub[j] = kept_ub[j];
    }
  narrowed.coefficients = strong.coefficients;
  return narrowed;
}

}  // namespace velda::core
