// The certificate's own branch and bound (see verified_search.hpp).
#include "velda/core/verified_search.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "velda/core/exact_search.hpp"
#include "velda/core/lp_proofs.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"
#include "velda/core/whole_points.hpp"

namespace velda::core {
namespace {

// The certificate's own search (verified_search) closes at most this many nodes, and fewer on a
// large model: each node's relaxation is solved once, and the nodes together load at most
// kVerifiedEntries numbers (columns, rows and nonzeros of the model, once a node).
constexpr long kVerifiedNodes = 400;
constexpr double kVerifiedEntries = 4e7;

long verified_nodes(const LinearModel& lp) {
  const double entries = static_cast<double>(lp.ncols + lp.nrows() + lp.nonzeros());
  return std::clamp(static_cast<long>(kVerifiedEntries / std::max(1.0, entries)), 20L,
                    kVerifiedNodes);
}

// What settling a node of verified_search in fractions gives.
enum class Settled { open, closed, found };

}  // namespace

// A branch and bound over the integer columns of `lp`, each node's relaxation solved by CLP and
// closed only by a bound its multipliers prove (dual_bound), by a proof that it has no point
// (relaxation_infeasible), or by a point that holds meeting that bound. Starts from `incumbent`
// where it is not empty; with `first` it stops at the first point that holds.
Verified verified_search(const LinearModel& lp, const std::vector<double>& incumbent, bool first,
                         long& iterations) {
  Verified v;
  if (!incumbent.empty()) {
    v.point = incumbent;
    v.objective = objective_exactly(lp, incumbent);
  }
  // A node whose bound may hold a better point: one past the best point's objective by more
  // than kMeets of that objective's own magnitude. (The size of its terms is no measure here: a
  // bound 1.4e-8 past an objective of 13 whose terms reach 21 holds a better point.)
  auto beats = [&](double bound) {
    if (v.point.empty()) return true;
    const double gain = lp.maximize ? bound - v.objective : v.objective - bound;
    return gain > kMeets * std::max(1.0, std::fabs(v.objective));
  };
  // The point of a node's relaxation, as it holds within the node, taken where it is the best
  // found; true where the search wants the first point and now has it (it is then decided).
  auto offered = [&](const LinearModel& node, const std::vector<double>& x) {
    std::vector<double> point = holding_point(lp, x);
    for (long j = 0; j < lp.ncols && !point.empty(); ++j)
      if (point[j] < node.col_lb[j] || point[j] > node.col_ub[j]) point.clear();
    if (point.empty() || (!v.point.empty() && !beats(objective_exactly(lp, point)))) return false;
    v.point = point;
    v.objective = objective_exactly(lp, point);
    if (first) v.decided = true;
    return first;
  };
  // A node whose linear program floating point leaves unproved is settled in fractions, within
  // what is left of the search's exact work: closed where it has no point, or none better than
  // the best found (which it may give); found where the search wants the first point and it
  // gave one (the search is then decided).
  long exact_work = kExactWork;
  auto settled_exactly = [&](const LinearModel& node, bool any_point,
                             std::vector<double>* relaxed = nullptr) {
    ExactDecision d = exact_relaxation(node, exact_work, any_point);
    if (d.status == "unbounded") {  // whether it has a point at all
      any_point = true;
      d = exact_relaxation(node, exact_work, true);
    }
    if (d.status == "infeasible") return Settled::closed;
    if (d.status != "optimal") return Settled::open;
    if (relaxed) *relaxed = d.point;
    if (offered(node, d.point)) return Settled::found;
    return !any_point && !v.point.empty() && !beats(d.optimum) ? Settled::closed : Settled::open;
  };
  std::vector<LinearModel> open{lp};
  long nodes = 0;
  const long most_nodes = verified_nodes(lp);
  while (!open.empty()) {
    if (++nodes > most_nodes) return v;
    LinearModel node = std::move(open.back());
    open.pop_back();
    const LinearModel moved = fixed_terms_moved(node);
    LpAnswer a = clp_answer(moved, false, false);
    iterations += a.iterations;

    if (a.status == 1 || a.status == 2) {
      if (relaxation_infeasible(moved, iterations)) continue;
      // unbounded relaxation (status 2): its points still branch
      if (a.status == 2) a = clp_answer(moved, true, true);
      if (a.status != 0) {
        std::vector<double> relaxed;
        const Settled settled = settled_exactly(node, a.status == 2, &relaxed);
        if (settled == Settled::found) return v;
        if (settled == Settled::closed) continue;
        if (relaxed.empty()) return v;
        a.x = std::move(relaxed);  // the exact point of the relaxation branches
        a.y.clear();
      }
    } else if (a.status != 0) {
      return v;
    }
    std::optional<double> bound = a.y.empty() ? std::nullopt : dual_bound(moved, a.y);
    if (bound && !beats(*bound)) continue;
    if (offered(node, a.x)) return v;
    if (bound && !beats(*bound)) continue;
    // branch: on the integer furthest from whole, else on the widest range left
    long col = -1;
    double split = 0, furthest = 1e-9;
    for (long j = 0; j < lp.ncols; ++j) {
      if (!lp.is_int[j]) continue;
      // within the node's bounds: CLP's value past a bound by its tolerance gives no branch
      const double x = std::clamp(a.x[j], node.col_lb[j], node.col_ub[j]);
      const double off = std::fabs(x - std::round(x));
      if (off > furthest) {
        furthest = off;
        col = j;
        split = std::floor(x);
      }
    }
    if (col < 0) {
      // The relaxation's integers are whole, and floating point still gives no proof.
      const Settled settled = settled_exactly(node, false);
      if (settled == Settled::found) return v;
      if (settled == Settled::closed) continue;
      double widest = 0;
      for (long j = 0; j < lp.ncols; ++j)
        if (lp.is_int[j] && node.col_ub[j] - node.col_lb[j] > widest) {
          widest = node.col_ub[j] - node.col_lb[j];
          col = j;
        }
      if (col < 0) return v;  // every integer fixed, and still no proof
      split =
          std::isfinite(widest) ? std::floor(node.col_lb[col] + widest / 2) : std::round(a.x[col]);
    }
    LinearModel up = node;
    node.col_ub[col] = std::min(node.col_ub[col], split);
    up.col_lb[col] = std::max(up.col_lb[col], split + 1);
    if (up.col_lb[col] <= up.col_ub[col]) open.push_back(std::move(up));
    if (node.col_lb[col] <= node.col_ub[col]) open.push_back(std::move(node));
  }
  v.decided = true;
  return v;
}

}  // namespace velda::core
