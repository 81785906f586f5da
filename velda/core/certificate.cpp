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
#include "velda/core/verified_search.hpp"
#include "velda/core/whole_points.hpp"

namespace velda::core {
namespace {

// True where `bound` meets the objective at `x`: it is no better by more than kMeets of that
// objective's own magnitude (the size of its terms is no measure: a point short of the optimum
// by 1e-9 of its terms may be short by more than 1e-9 of the optimum).
bool meets(const LinearModel& lp, const std::vector<double>& x, double bound) {
  const double objective = objective_exactly(lp, x);
  const double gain = lp.maximize ? bound - objective : objective - bound;
  return gain <= kMeets * std::max(1.0, std::fabs(objective));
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

// The exact search's budget of nodes (its work: kExactWork).
constexpr long kExactNodes = 2000;

// The model sizes up to which the exact search decides a model: a few dozen columns and rows.
constexpr long kExactColumns = 60;
constexpr long kExactRows = 60;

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
    if (proved_none && m.big_row < 0 && !m.wide_numbers) return;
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
    if (out.status == "feasible") out.overturned = open_error ? "error" : "infeasible";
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
        out.overturned.clear();
      } else if (out.status == "optimal" && doubt) {
        take_point(lp, out.x, out);  // a bound CBC's tolerances may have cut short
        out.wide_row = m.wide_row;
      } else if (!out.overturned.empty()) {
        out.own_search_stopped = true;
        if (doubt) out.wide_row = m.wide_row;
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
