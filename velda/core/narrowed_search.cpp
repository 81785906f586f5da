#include "velda/core/narrowed_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "velda/core/cbc_search.hpp"
#include "velda/core/checked_search.hpp"
#include "velda/core/model_arithmetic/printed_point.hpp"
#include "velda/core/objective_bounds.hpp"
#include "velda/core/points_that_hold.hpp"
#include "velda/core/row_strengthening.hpp"

namespace velda::core {

namespace {

// The magnitudes of the objective's terms at `x`, summed.
double objective_terms(const LinearModel& lp, const std::vector<double>& x) {
  double sum = 0;
  for (long j = 0; j < lp.ncols; ++j) sum += std::fabs(lp.obj[j] * x[j]);
  return sum;
}

// True where `a` is a better objective than `b` by more than their rounding.
bool better_objective(const LinearModel& lp, double a, double b) {
  const double gain = lp.maximize ? a - b : b - a;
  return gain > kSameObjective * std::max(1.0, std::fabs(b));
}

// `out` becomes the answer of `known`, a point that holds which no search proved optimal.
void take_known_point(CbcOutcome& out, const CbcOutcome& known) {
  out.overturned = out.status == "infeasible" ? "infeasible" : "error";
  out.status = "feasible";
  out.detail.clear();
  out.has_solution = true;
  out.x = known.x;
  out.objective = known.objective;
  out.best_bound = std::numeric_limits<double>::quiet_NaN();  // none that a search proved
  out.breach = PointBreach{};
}

}  // namespace

// A big-M model solved again within the objective of a point that holds (within_objective):
// where its big coefficients come down to what the rows' other columns can reach, CBC's integer
// tolerance no longer lets an integer near 0 carry a row, and the search proves the model's own
// optimum. `out` is CBC's checked answer, and `broken` the solver's values of a point that breaks
// the row its error names (see known_point). The new answer replaces `out` only where its point
// holds for the model as written and it is better than `out`, or proves what `out` did not.
void solve_within_objective(const LinearModel& lp, const LinearModel& searched, long nint,
                            const Search& how, const std::vector<double>& broken, CbcOutcome& out) {
  CbcOutcome known;
  const bool found = known_point(lp, searched, how, broken, out, known);
  out.nodes += known.nodes;
  out.iterations += known.iterations;
  if (!found) return;
  // A point that holds answers the model where CBC's own broke a row or came with an
  // "infeasible", whatever the search below makes of it: the model has that point at least.
  if (!out.has_solution) take_known_point(out, known);
  NarrowedModel narrowed =
      within_objective(searched, known.objective, objective_terms(lp, known.x));
  if (narrowed.coefficients == 0) return;  // the same search again
  // The search begins from the known point. CBC takes a starting point's objective as one it
  // minimizes whatever the model's sense (maximizing from one, it called dearer points optimal),
  // so a maximized model is searched as the minimum of its negated objective.
  if (narrowed.lp.maximize) {
    for (double& c : narrowed.lp.obj) c = -c;
    narrowed.lp.obj_constant = -narrowed.lp.obj_constant;
    narrowed.lp.maximize = false;
  }
  Search from_known = how;
  from_known.start = &known.x;
  if (big_coefficient_row(narrowed.lp) >= 0) from_known.max_nodes = kUntrustedSearchNodes;
  CbcOutcome again = checked_search(narrowed.lp, narrowed.lp, nint, from_known);
  if (lp.maximize) again.best_bound = -again.best_bound;
  again.big_row = big_coefficient_row(narrowed.lp);
  out.nodes += again.nodes;
  out.iterations += again.iterations;
  if (!again.has_solution || check_printed_point(lp, again.x, again.objective).found()) return;
  // Within the point's objective, as narrowed; past it, the narrowed model was not solved well.
  if (better_objective(lp, known.objective, again.objective)) return;
  // A proof counts from a search that no big coefficient reached.
  auto proves = [](const CbcOutcome& o) { return o.status == "optimal" && o.big_row < 0; };
  const bool takes = !out.has_solution || better_objective(lp, again.objective, out.objective) ||
                     (proves(again) && !proves(out)) ||
                     (again.status == "optimal" && out.status != "optimal");
  if (!takes) return;
  again.nodes = out.nodes;
  again.iterations = out.iterations;
  out = std::move(again);
}

}  // namespace velda::core
