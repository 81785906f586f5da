#include "velda/core/integer_optimum.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>

#include "velda/core/cbc_search.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"
#include "velda/core/points_that_hold.hpp"

namespace velda::core {

namespace {

// The nodes a search without cuts may take to confirm a bound that cuts from a row far apart
// gave: a small model's search ends well within them, and a larger one is left "feasible".
constexpr int kPlainSearchNodes = 20000;

// The step between the objectives of any two points, where only integer columns have costs and
// those are whole multiples of one number (0.25 for costs of 1.5, 4 and 0.25; 1 for whole ones):
// that number; 0 where there is none.
double objective_step(const LinearModel& lp) {
  int shift = 0;
  for (long j = 0; j < lp.ncols; ++j) {
    if (lp.obj[j] == 0) continue;
    if (!lp.is_int[j] || !std::isfinite(lp.obj[j])) return 0;
    while (shift < 60 && std::ldexp(lp.obj[j], shift) != std::round(std::ldexp(lp.obj[j], shift)))
      ++shift;
  }
  std::int64_t g = 0;
  for (long j = 0; j < lp.ncols; ++j) {
    if (lp.obj[j] == 0) continue;
    const double c = std::fabs(std::ldexp(lp.obj[j], shift));
    if (c != std::round(c) || c >= 0x1p62) return 0;
    g = std::gcd(g, static_cast<std::int64_t>(c));
  }
  return g == 0 ? 0 : std::ldexp(static_cast<double>(g), -shift);
}

// True where `bound`, a bound on the objective of every point, proves `objective` optimal: it
// meets it within their rounding, on either side, or, where the objectives of points lie a step
// apart (objective_step), by less than that step (CBC's own gap for such a model).
bool bound_meets(const LinearModel& lp, double objective, double bound) {
  const double gain = lp.maximize ? bound - objective : objective - bound;
  const double rounding = kSameObjective * std::max(1.0, std::fabs(objective));
  // A bound short of a point that holds (below it in a maximisation) proves only that the
  // search lost points: it proves nothing about this one.
  if (gain < -rounding) return false;
  if (gain <= rounding) return true;
  return gain + rounding < objective_step(lp);
}

// True where `bound` falls short of `objective`, the objective of a point that holds (below it in
// a maximisation) by more than their rounding: the search that gave it lost points.
bool lost_points(const LinearModel& lp, double objective, double bound) {
  const double gain = lp.maximize ? bound - objective : objective - bound;
  return gain < -kSameObjective * std::max(1.0, std::fabs(objective));
}

// The search of `searched` again, from the point of `out`, without the cuts and heuristics whose
// tolerances may have lost points; true where it proves its point optimal for `lp`, which then
// answers in `out`.
bool search_without_cuts(const LinearModel& lp, const LinearModel& searched, int max_nodes,
                         CbcOutcome& out) {
  Search how;
  how.open_integers = has_open_integer_column(searched);
  how.plain = true;
  how.start = &out.x;
  how.max_nodes = max_nodes;
  long nint = 0;
  for (char c : searched.is_int) nint += c;
  CbcOutcome again = solve_once(searched, nint, how);
  out.nodes += again.nodes;
  out.iterations += again.iterations;
  if (again.status != "optimal" || !again.has_solution) return false;
  for (long j = 0; j < lp.ncols; ++j) again.x[j] = printed_value(lp, j, again.x[j]);
  if (first_breach(lp, again.x).found()) return false;
  again.objective = objective_at(lp, again.x);
  if (!bound_meets(lp, again.objective, again.best_bound)) return false;
  again.nodes = out.nodes;
  again.iterations = out.iterations;
  out = std::move(again);
  return true;
}

}  // namespace

// An "optimal" of a MIP given only with its proof for the model as written: CBC's bound meets its
// point's objective, and no big coefficient reached that search (big_row). Else the relaxation of
// `searched` (whose optimum bounds every whole point) proves it where its optimum meets the
// objective, or where its own point, the integers rounded and the continuous columns solved
// again, holds at that optimum. Where nothing proves it, the answer is "feasible": with CBC's
// bound after a trusted search, and with none proved after one a big coefficient reached.
void confirm_optimum(const LinearModel& lp, const LinearModel& searched, long cut_row,
                     CbcOutcome& out) {
  const bool trusted = out.big_row < 0;
  const bool lost = !std::isnan(out.best_bound) && lost_points(lp, out.objective, out.best_bound);
  if (lost && trusted && search_without_cuts(lp, searched, 0, out)) return;
  // A bound from cuts of a row far apart is confirmed by a search without them, or proves
  // nothing.
  const bool cut_doubt = !lost && trusted && cut_row >= 0;
  if (cut_doubt && search_without_cuts(lp, searched, kPlainSearchNodes, out)) return;
  const bool bounded = !lost && !cut_doubt && !std::isnan(out.best_bound);
  if (out.status == "optimal" && trusted && bounded &&
      bound_meets(lp, out.objective, out.best_bound))
    return;
  if (out.status == "feasible" && bounded && trusted) return;  // stopped at a limit, with a bound
  const LinearModel relaxed = relaxation_of(searched);
  CbcOutcome relaxation = solve_once(relaxed, 0, Search{});
  out.iterations += relaxation.iterations;
  if (relaxation.status == "optimal") {
    const double bound = objective_at(relaxed, relaxation.x);
    auto proved = [&](double objective) {  // within rounding, on either side
      return bound_meets(lp, objective, bound) &&
             std::fabs(objective - bound) <= kSameObjective * std::max(1.0, std::fabs(objective));
    };
    std::vector<double> rounded = relaxation.x;
    for (long j = 0; j < lp.ncols; ++j) rounded[j] = printed_value(lp, j, rounded[j]);
    CbcOutcome whole;
    bool optimal = proved(out.objective);
    if (!optimal && point_with_integers_at(lp, rounded, whole) && proved(whole.objective)) {
      whole.nodes += out.nodes;
      whole.iterations += out.iterations;
      out = std::move(whole);
      optimal = true;
    }
    if (optimal) {
      out.status = "optimal";
      out.best_bound = bound;
      out.detail.clear();
      out.big_row = -1;
      out.overturned.clear();
      return;
    }
  }
  if (lost) {
    out.status = "feasible";
    out.best_bound = std::numeric_limits<double>::quiet_NaN();
    out.detail = kLostPoints;
    out.big_row = -1;
    return;
  }
  if (cut_doubt) {
    out.status = "feasible";
    out.best_bound = std::numeric_limits<double>::quiet_NaN();
    out.detail.clear();
    out.cut_row = cut_row;
    return;
  }
  if (!trusted) {  // whatever CBC said of its search
    out.status = "feasible";
    out.best_bound = std::numeric_limits<double>::quiet_NaN();
    out.detail.clear();
    return;
  }
  if (out.status != "optimal") return;
  out.status = "feasible";
  char gap[64];
  std::snprintf(
      gap, sizeof gap, "%.6g",
      std::fabs(out.objective - out.best_bound) / std::max(1e-10, std::fabs(out.objective)));
  out.detail =
      std::string("a relative gap of ") + gap + " between its point's objective and its bound,";
}

}  // namespace velda::core
