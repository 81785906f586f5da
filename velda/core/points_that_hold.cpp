#include "velda/core/points_that_hold.hpp"

#include <algorithm>
#include <cmath>

#include "velda/core/cbc_search.hpp"
#include "velda/core/checked_search.hpp"
#include "velda/core/model_arithmetic/printed_point.hpp"
#include "velda/core/model_arithmetic/row_ratios.hpp"
#include "velda/core/row_strengthening.hpp"

namespace velda::core {

namespace {

// A point that holds near `x`, the solver's values of a point that breaks a row: the integers
// rounded and the continuous columns solved again with them there (an oven's bake moves to the
// oven fired); where that gives none, each integer of a row the rounded point breaks moved one
// step to the side that meets the row (an oven that carries a kitchen's bake unfired is fired),
// and the continuous columns solved again. False where neither gives a point that holds.
bool point_near(const LinearModel& lp, const std::vector<double>& x, CbcOutcome& near) {
  std::vector<double> rounded(x.size()), fixed(x.size());
  for (long j = 0; j < lp.ncols; ++j)
    rounded[j] = fixed[j] = lp.is_int[j] ? printed_value(lp, j, x[j]) : x[j];
  if (point_with_integers_at(lp, rounded, near)) return true;
  for (long r = 0; r < lp.nrows(); ++r) {
    const int missed = row_missed(lp, r, rounded);
    if (missed == 0) continue;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      const long j = lp.row_cols[k];
      if (!lp.is_int[j] || fixed[j] != rounded[j]) continue;  // moved for another row already
      // up where that lowers a row above its bound or raises one below
      const bool up = (lp.row_vals[k] < 0) == (missed > 0);
      fixed[j] = std::clamp(rounded[j] + (up ? 1 : -1), lp.col_lb[j], lp.col_ub[j]);
    }
  }
  return fixed != rounded && point_with_integers_at(lp, fixed, near);
}

// A point of `lp` that holds where CBC's searches gave none: near the relaxation's optimum.
// `relaxation_status` receives the status of the relaxation of `searched`; `known` the work in
// any case.
bool point_beside_searches(const LinearModel& lp, const LinearModel& searched,
                           std::string& relaxation_status, CbcOutcome& known) {
  CbcOutcome relaxation = solve_once(relaxation_of(searched), 0, Search{});
  known.iterations += relaxation.iterations;
  relaxation_status = relaxation.status;
  if (relaxation.status == "infeasible") return false;
  return relaxation.status == "optimal" && point_near(lp, relaxation.x, known);
}

// A search's "infeasible" confirms one only where CBC's integer tolerance cannot carry a row:
// up to this ratio of a row's coefficients.
constexpr double kConfirmedRatio = 1e13;

// CBC's "infeasible" for `lp` (searched as `searched`), confirmed before it is given: by a
// relaxation without a point, or by a search for any point that proves there is none. A point
// that holds found on the way (point_beside_searches, or by that search) goes to `known`, and
// true is returned. Where nothing confirms the "infeasible", `out` becomes the error that says
// so: the certificate keeps an "infeasible" that its own proofs do not reach.
bool confirm_infeasible(const LinearModel& lp, const LinearModel& searched, const Search& how,
                        CbcOutcome& out, CbcOutcome& known) {
  std::string relaxation;
  if (point_beside_searches(lp, searched, relaxation, known)) return true;
  if (relaxation == "infeasible") return false;
  Search whole = how;
  whole.max_nodes = 0;
  CbcOutcome search;
  std::vector<double> point = point_that_holds(searched, whole, search);
  known.nodes += search.nodes;
  known.iterations += search.iterations;
  if (!point.empty()) settle_slacks(lp, point);
  if (!point.empty() && !first_breach(lp, point).found()) {
    known.x = std::move(point);
    known.objective = objective_at(lp, known.x);
    return true;
  }
  if (search.status == "infeasible" && integer_row_ratio(searched) <= kConfirmedRatio) return false;
  out.status = "error";
  out.detail =
      "it called the model infeasible, but that could not be confirmed: its relaxation has "
      "points, and the search for a point with whole integers ended without one";
  return false;
}

}  // namespace

// The point of `lp` with its integers at `fixed` and its continuous columns solved for (with
// the model's objective), in `near`; false where that solve gives no point or its point breaks
// a row. `near` receives the work in any case.
bool point_with_integers_at(const LinearModel& lp, const std::vector<double>& fixed,
                            CbcOutcome& near) {
  LinearModel continuous = lp;
  for (long j = 0; j < lp.ncols; ++j)
    if (lp.is_int[j]) {
      continuous.col_lb[j] = continuous.col_ub[j] = fixed[j];
      continuous.is_int[j] = 0;
    }
  CbcOutcome solved = solve_once(continuous, 0, Search{});
  solved.iterations += near.iterations;
  solved.nodes += near.nodes;
  near.iterations = solved.iterations;
  near.nodes = solved.nodes;
  if (solved.status != "optimal") return false;
  for (long j = 0; j < lp.ncols; ++j)
    if (lp.is_int[j]) solved.x[j] = fixed[j];
  if (check_printed_point(lp, solved.x, solved.objective).found()) return false;
  near = std::move(solved);
  return true;
}

// A point of `lp` that holds, known from CBC's checked answer `out`: its own point; else near the
// point that breaks the row its error names (`broken`, the solver's values); else, where it calls
// the model infeasible, one found while that is confirmed (confirm_infeasible), and after any
// other error one found beside the searches. False where none is known; `known` receives the
// work in any case.
bool known_point(const LinearModel& lp, const LinearModel& searched, const Search& how,
                 const std::vector<double>& broken, CbcOutcome& out, CbcOutcome& known) {
  if (out.has_solution) {
    known.x = out.x;
    known.objective = out.objective;
    return true;
  }
  if (out.status == "error" && out.breach.found() && !broken.empty() &&
      point_near(lp, broken, known))
    return true;
  if (out.status == "infeasible") return confirm_infeasible(lp, searched, how, out, known);
  std::string relaxation;
  return out.status == "error" && point_beside_searches(lp, searched, relaxation, known);
}

}  // namespace velda::core
