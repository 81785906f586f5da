#include "velda/core/certificate.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>

#include "velda/core/cbc_search.hpp"
#include "velda/core/exact_search.hpp"
#include "velda/core/improving_ray.hpp"
#include "velda/core/lp_proofs.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"
#include "velda/core/model_arithmetic/row_slacks.hpp"
#include "velda/core/row_strengthening.hpp"

namespace velda::core {
namespace {

// Sums in 113 bits, where a product of two doubles is exact.
using Wide = __float128;

// Within this share of the magnitudes that make it up, a bound meets an objective.
constexpr double kMeets = 1e-9;

// True where `bound` meets the objective at `x`: it is no better by more than kMeets of that
// objective's own magnitude (the size of its terms is no measure: a point short of the optimum
// by 1e-9 of its terms may be short by more than 1e-9 of the optimum).
bool meets(const LinearModel& lp, const std::vector<double>& x, double bound) {
  const double objective = objective_exactly(lp, x);
  const double gain = lp.maximize ? bound - objective : objective - bound;
  return gain <= kMeets * std::max(1.0, std::fabs(objective));
}

// `x` as the result prints it, where that holds; else the point with whole integers near it;
// else empty.
std::vector<double> holding_point(const LinearModel& lp, const std::vector<double>& x) {
  if (x.empty()) return {};
  bool whole = true;
  for (long j = 0; j < lp.ncols && whole; ++j) whole = !lp.is_int[j] || x[j] == std::round(x[j]);
  if (whole && !first_breach(lp, x).found()) return x;
  std::vector<double> printed(x.size());
  for (long j = 0; j < lp.ncols; ++j) printed[j] = printed_value(lp, j, x[j]);
  if (!first_breach(lp, printed).found()) return printed;
  return point_with_whole_integers(lp, x);
}

// True where no column's objective term can improve without limit within its bounds: the
// objective is bounded on every point, and no improving direction exists.
bool bounded_by_columns(const LinearModel& lp) {
  const std::vector<double> c = minimized(lp);
  for (long j = 0; j < lp.ncols; ++j)
    if ((c[j] > 0 && !std::isfinite(lp.col_lb[j])) || (c[j] < 0 && !std::isfinite(lp.col_ub[j])))
      return false;
  return true;
}

bool has_integers(const LinearModel& lp) {
  return std::any_of(lp.is_int.begin(), lp.is_int.end(), [](char c) { return c != 0; });
}

// `out` answered with the point `x` that holds and no bound proved.
void take_point(const LinearModel& lp, const std::vector<double>& x, CbcOutcome& out) {
  out.status = "feasible";
  out.detail.clear();
  out.has_solution = true;
  out.x = x;
  out.objective = objective_exactly(lp, x);
  out.best_bound = std::numeric_limits<double>::quiet_NaN();
  out.breach = PointBreach{};
  out.big_row = -1;
}

// `out` answered "infeasible", as a search proved it, with the work of the searches.
void take_infeasible(CbcOutcome& out) {
  CbcOutcome none;
  none.status = "infeasible";
  none.nodes = out.nodes;
  none.iterations = out.iterations;
  out = std::move(none);
}

// The exact search's budget: tableau entries updated and nodes, about a second at most.
constexpr long kExactWork = 4'000'000;
constexpr long kExactNodes = 2000;

// The model sizes up to which the exact search decides a model: a few dozen columns and rows.
constexpr long kExactColumns = 60;
constexpr long kExactRows = 60;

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

// What a search whose every bound and infeasible node is proved here gives.
struct Verified {
  bool decided = false;       // every node was closed by a proof (or the first point found)
  std::vector<double> point;  // the best point found that holds; empty for none
  double objective = 0;
};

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

bool small_model(const LinearModel& lp) {
  return lp.ncols <= kExactColumns && lp.nrows() <= kExactRows;
}

// An "infeasible" kept only with its proof (see the header); else the point found while looking
// for one answers, or the error that says the claim could not be confirmed.
void certify_infeasible(const SearchModel& m, CbcOutcome& out) {
  const LinearModel& lp = m.lp();
  const LinearModel& strong = m.strong;
  if (relaxation_infeasible(lp, out.iterations)) return;
  const bool integers = has_integers(lp);
  if (!integers) {
    LpAnswer a = clp_answer(lp, true, true);
    out.iterations += a.iterations;
    std::vector<double> x = holding_point(lp, a.x);
    if (!x.empty()) return take_point(lp, x, out);
  } else {
    bool proved_none = false;
    std::vector<double> found = any_point(strong, proved_none, out);
    if (!found.empty()) settle_slacks(lp, found);
    std::vector<double> x = holding_point(lp, found);
    if (!x.empty()) return take_point(lp, x, out);
    // The certificate's own search comes first: CBC's search takes values from 1e20 on as
    // infinite, and calls a model whose points lie there infeasible.
    Verified v = verified_search(lp, {}, true, out.iterations);
    if (!v.point.empty()) return take_point(lp, v.point, out);
    if (v.decided) return;
    // CBC's "none" is taken where neither a big coefficient nor a row's far-apart continuous
    // numbers put its tolerances in doubt.
    if (proved_none && big_coefficient_row(strong) < 0 && !m.wide_numbers) return;
  }
  out.status = "error";
  out.detail =
      "it called the model infeasible, but that could not be confirmed: its relaxation has "
      "points, and the search for a point with whole integers ended without one";
}

// True where the multipliers `y` of `lp`'s rows bound the objective at one of `points` (the
// first that holds and meets the bound), which then answers with that bound.
bool optimum_proved(const LinearModel& lp, const std::vector<double>& y,
                    std::initializer_list<const std::vector<double>*> points, CbcOutcome& out) {
  std::optional<double> bound = dual_bound(lp, y);
  if (!bound) return false;
  for (const std::vector<double>* x : points) {
    std::vector<double> point = holding_point(lp, *x);
    if (point.empty() || !meets(lp, point, *bound)) continue;
    out.x = point;
    out.objective = objective_exactly(lp, point);
    out.best_bound = *bound;
    return true;
  }
  return false;
}

// A linear program's "optimal" kept only where CLP's multipliers bound the objective at the
// point: those of the search's own solve where it gave them, else of CLP's solves here, whose
// point also answers where it holds and meets that bound. Else "feasible".
void certify_linear_optimum(const LinearModel& lp, CbcOutcome& out) {
  if (!out.y.empty() && optimum_proved(lp, out.y, {&out.x}, out)) return;
  for (bool plain : {false, true}) {
    LpAnswer a = clp_answer(lp, false, plain);
    out.iterations += a.iterations;
    if (a.status == 0 && optimum_proved(lp, a.y, {&out.x, &a.x}, out)) return;
  }
  take_point(lp, out.x, out);
}

// An integer model's answer with its continuous columns solved again at its integers: a point
// the search left short of what its integers allow (its tolerance met a row with a big
// coefficient) gives way to the better one, and where that passes the bound the search gave,
// the bound proved nothing: the answer is "feasible".
void improve_continuous_part(const LinearModel& lp, CbcOutcome& out) {
  std::vector<double> better = point_with_whole_integers(lp, out.x);
  if (better.empty()) return;
  const double objective = objective_exactly(lp, better);
  const double gain = lp.maximize ? objective - out.objective : out.objective - objective;
  if (gain <= 0) return;
  out.x = better;
  out.objective = objective;
  if (out.status == "optimal" && !std::isnan(out.best_bound) &&
      !meets(lp, better, out.best_bound) &&
      (lp.maximize ? objective > out.best_bound : objective < out.best_bound)) {
    take_point(lp, better, out);
    out.detail = kLostPoints;
  }
}

// Within this share of the optimum's magnitude, a point's objective is the optimum.
constexpr double kAtOptimum = 1e-9;

// `x` where it holds for `lp` as it stands, its integers whole; else empty.
std::vector<double> held(const LinearModel& lp, const std::vector<double>& x) {
  if (x.size() != static_cast<size_t>(lp.ncols)) return {};
  for (long j = 0; j < lp.ncols; ++j)
    if (lp.is_int[j] && x[j] != std::round(x[j])) return {};
  if (first_breach(lp, x).found()) return {};
  return x;
}

// A small model's answer decided by the exact search (exact_search.hpp), where it decides within
// its budget and its point holds: the searches' own point answers where it holds and, for an
// optimum, meets it. The search runs where a row's numbers lie far apart, and wherever the
// solvers gave no optimum: a bound far from the precision a row needs (w <= 9e16 in a row that
// needs w >= 4.4e-16) fools a tolerance as well. An optimum of a model with plain rows is left to
// the proofs below, which settle it without the exact search's cost (a knapsack of 40 items
// would spend the whole budget). False where the exact search leaves the answer to those proofs.
bool take_exact_decision(const SearchModel& m, CbcOutcome& out) {
  const LinearModel& lp = m.lp();
  if (!small_model(lp) || (out.status == "optimal" && !m.numbers_far_apart)) return false;
  // It starts from the searches' point, which it need only prove or better.
  const ExactDecision d =
      exact_decision(lp, kExactWork, kExactNodes, out.has_solution ? out.x : std::vector<double>{});
  if (d.status.empty()) return false;
  CbcOutcome decided;
  decided.status = d.status;
  decided.nodes = out.nodes;
  decided.iterations = out.iterations;
  if (d.status == "infeasible") {
    // A point that holds within the tolerance answers a model that only the doubles' last
    // digits make infeasible (x + y == 0.3 at 0.1 and 0.2): the proofs below decide it.
    if ((out.status == "optimal" || out.status == "feasible") && !held(lp, out.x).empty())
      return false;
    out = std::move(decided);
    return true;
  }
  std::vector<double> point = held(lp, out.x);
  if (d.status == "optimal" && !point.empty() &&
      std::fabs(objective_exactly(lp, point) - d.optimum) >
          kAtOptimum * std::max(1.0, std::fabs(d.optimum)))
    point.clear();
  if (point.empty()) point = held(lp, holding_point(lp, d.point));
  if (point.empty()) return false;
  decided.x = point;
  if (d.status == "optimal") {
    decided.has_solution = true;
    decided.objective = objective_exactly(lp, point);
    decided.best_bound = d.optimum;
  }
  out = std::move(decided);
  return true;
}

}  // namespace

std::vector<double> point_with_whole_integers(const LinearModel& lp, const std::vector<double>& x) {
  if (x.empty()) return {};
  // The continuous columns alone, with the integers' terms in the rows' bounds.
  LinearModel rest;
  std::vector<long> place(lp.ncols, -1);
  std::vector<double> fixed(lp.ncols, 0.0);
  for (long j = 0; j < lp.ncols; ++j) {
    if (lp.is_int[j]) {
      fixed[j] = std::clamp(std::round(x[j]), lp.col_lb[j], lp.col_ub[j]);
      if (fixed[j] == 0) fixed[j] = 0;
      continue;
    }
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
      if (place[j] < 0) {
        whole += static_cast<Wide>(lp.row_vals[k]) * fixed[j];
      } else {
        rest.row_cols.push_back(static_cast<int>(place[j]));
        rest.row_vals.push_back(lp.row_vals[k]);
      }
    }
    rest.row_start.push_back(static_cast<long>(rest.row_vals.size()));
    auto moved = [&](double b) {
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
    for (long j = 0; j < lp.ncols; ++j)
      if (place[j] >= 0) point[j] = printed_value(lp, j, a.x[place[j]]);
  }
  if (first_breach(lp, point).found()) return {};
  return point;
}

namespace {

// Decides the status of `out`, the searches' answer for the model of `m`, and the point it
// prints.
void certify(const SearchModel& m, CbcOutcome& out) {
  const LinearModel& lp = m.lp();
  if (take_exact_decision(m, out)) return;
  // An error where the searches found no answer that holds may stand for an infeasible model,
  // or the certificate's own search finds a point.
  const bool open_error = out.status == "error" && out.limit_col < 0 && out.reach_row < 0;
  if (out.status == "infeasible" || open_error) {
    const CbcOutcome error = out;
    out.status = "infeasible";
    out.detail.clear();
    out.breach = PointBreach{};
    certify_infeasible(m, out);
    // Unconfirmed, the searches' own error stands; their "infeasible" gives way to the error
    // that says it could not be confirmed.
    if (out.status == "error" && open_error) out = error;
  }
  // An objective that some direction improves without limit: "unbounded" wherever a point holds.
  const bool solved = out.status == "optimal" || out.status == "feasible" ||
                      out.status == "unbounded" || out.status == "infeasible or unbounded";
  if (solved && !bounded_by_columns(lp)) {
    const RayOutcome ray = improving_ray(lp, out.iterations);
    if (ray == RayOutcome::found) {
      std::vector<double> point = holding_point(lp, out.x);
      if (point.empty()) {
        bool proved_none = false;
        point = holding_point(lp, any_point(lp, proved_none, out));
      }
      if (point.empty()) {
        Verified v = verified_search(lp, {}, true, out.iterations);
        if (v.decided && v.point.empty()) {
          return take_infeasible(out);
        }
        point = v.point;
      }
      if (!point.empty()) {
        out.status = "unbounded";
        out.detail.clear();
        out.has_solution = false;
        out.x = point;
        return;
      }
      if (out.status == "unbounded") {
        out.status = "infeasible or unbounded";
        out.detail = "the search for a feasible point ended without a point that holds";
      }
    } else if (out.status == "unbounded" && ray == RayOutcome::none && has_integers(lp)) {
      // No direction improves the objective: CBC's "unbounded" came from its tolerances (a
      // value it took for its infinity), and the certificate's own search decides instead.
      Verified v = verified_search(lp, {}, false, out.iterations);
      if (!v.point.empty()) {
        take_point(lp, v.point, out);
        if (v.decided) {
          out.status = "optimal";
          out.best_bound = v.objective;
        }
        return;
      }
      if (v.decided) {
        return take_infeasible(out);
      }
    }
    if (ray != RayOutcome::found && out.status == "unbounded") {
      out.status = "error";
      out.detail =
          "it called the model unbounded, and no direction that improves the objective without "
          "limit could be confirmed";
      out.x.clear();
      return;
    }
  }
  if (out.status == "optimal" && !has_integers(lp)) certify_linear_optimum(lp, out);
  if ((out.status == "optimal" || out.status == "feasible") && has_integers(lp)) {
    improve_continuous_part(lp, out);
    // The answer is searched again where CBC's tolerances may have cut it short, where a row's
    // numbers lie far apart in the units it was searched in, and where a small model's search
    // ended without an optimum; a plain optimum keeps CBC's bound, at any size.
    const bool doubt = m.wide_numbers;
    if (doubt || (small_model(lp) && out.status != "optimal")) {
      Verified v = verified_search(lp, out.x, false, out.iterations);
      if (v.objective != out.objective) take_point(lp, v.point, out);
      if (v.decided) {
        out.status = "optimal";
        out.best_bound = v.objective;
        out.detail.clear();
      } else if (out.status == "optimal" && doubt) {
        take_point(lp, out.x, out);  // a bound CBC's tolerances may have cut short
      }
    }
  }
}

}  // namespace

CbcOutcome certified(const SearchModel& m, CbcOutcome out) {
  // A row whose integers cannot meet it is the proof of its "infeasible".
  if (m.no_whole_point) return out;
  certify(m, out);
  return out;
}

}  // namespace velda::core
