#include "velda/core/cbc_backend.hpp"

#include <coin/Cbc_C_Interface.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "velda/core/certificate.hpp"
#include "velda/core/column_scaling.hpp"
#include "velda/core/guarded_solve.hpp"
#include "velda/core/improving_ray.hpp"
#include "velda/core/integer_rows.hpp"
#include "velda/core/objective_bounds.hpp"
#include "velda/core/point_check.hpp"
#include "velda/core/row_strengthening.hpp"

namespace velda::core {

void CbcModelDeleter::operator()(void* m) const {
  Cbc_deleteModel(m);
}

std::string cbc_version() {
  return Cbc_getVersion();
}

std::string limit_text(const std::string& what) {
  return "it called the model unbounded, but no direction improves the objective without limit: " +
         what + " reached the solver's limit of 1e20, from which numbers are infinite to it";
}

std::string reach_text(const std::string& row) {
  return "it stopped at a failed internal check: the numbers in " + row +
         " lie further apart than it can handle";
}

CbcOutcome past_reach(const LinearModel& lp) {
  CbcOutcome out;
  out.status = "error";
  double widest = 0;
  for (long r = 0; r < lp.nrows(); ++r) {
    double smallest = kInf, largest = 0;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      smallest = std::min(smallest, std::fabs(lp.row_vals[k]));
      largest = std::max(largest, std::fabs(lp.row_vals[k]));
    }
    for (double b : {lp.row_lb[r], lp.row_ub[r]})
      if (std::isfinite(b) && b != 0) largest = std::max(largest, std::fabs(b));
    if (largest > 0 && largest / smallest > widest) {
      widest = largest / smallest;
      out.reach_row = r;
    }
  }
  out.detail = reach_text("row " + std::to_string(out.reach_row + 1));
  return out;
}

namespace {

// CLP takes a row bound of this magnitude or more as no bound at all.
constexpr double kRowBoundLimit = 1e15;

}  // namespace

double row_scale(double lo, double hi) {
  double size = 0;
  for (double b : {lo, hi})
    if (std::isfinite(b)) size = std::max(size, std::fabs(b));
  double s = 1;
  while (size * s >= kRowBoundLimit) s *= 0.5;
  return s;
}

CbcModelPtr cbc_load(const LinearModel& lp) {
  CbcModelPtr m(Cbc_newModel());
  Cbc_setLogLevel(m.get(), 0);
  Cbc_setParameter(m.get(), "log", "0");
  Cbc_setParameter(m.get(), "slog", "0");
  Columns cols = to_columns(lp);
  static_assert(std::is_same_v<CoinBigIndex, int>, "column starts are handed over as they are");
  const int ncols = static_cast<int>(lp.ncols), nrows = static_cast<int>(lp.nrows());
  const double* row_lb = lp.row_lb.data();
  const double* row_ub = lp.row_ub.data();
  // Rows with a bound past what CLP keeps reach it scaled down, so that the bound stays a bound.
  std::vector<double> scale, scaled_lb, scaled_ub;
  for (int i = 0; i < nrows; ++i) {
    const double s = row_scale(lp.row_lb[i], lp.row_ub[i]);
    if (s == 1) continue;
    if (scale.empty()) {
      scale.assign(nrows, 1.0);
      scaled_lb = lp.row_lb;
      scaled_ub = lp.row_ub;
    }
    scale[i] = s;
    scaled_lb[i] *= s;
    scaled_ub[i] *= s;
  }
  if (!scale.empty()) {
    for (size_t k = 0; k < cols.index.size(); ++k) cols.value[k] *= scale[cols.index[k]];
    row_lb = scaled_lb.data();
    row_ub = scaled_ub.data();
  }
  Cbc_loadProblem(m.get(), ncols, nrows, cols.start.data(), cols.index.data(), cols.value.data(),
                  lp.col_lb.data(), lp.col_ub.data(), lp.obj.data(), row_lb, row_ub);
  for (int j = 0; j < ncols; ++j)
    if (lp.is_int[j]) Cbc_setInteger(m.get(), j);
  Cbc_setObjSense(m.get(), lp.maximize ? -1 : 1);
  return m;
}

namespace {

// On integer columns without a finite bound CBC's search need not end: with its preprocessing
// on, an infeasible model keeps branching while every node tightens the columns' bounds a
// little further, and a few hundred nodes deep its in-tree dives pass the node limit. Such
// models are solved without preprocessing, and the feasibility search stops at this limit.
constexpr int kOpenSearchNodes = 200;

bool has_open_integer_column(const LinearModel& lp) {
  for (long j = 0; j < lp.ncols; ++j)
    if (lp.is_int[j] && (std::isinf(lp.col_lb[j]) || std::isinf(lp.col_ub[j]))) return true;
  return false;
}

// How CBC is asked to search. A careful search, for an answer the first one got wrong or an
// "infeasible" that a big-M row may have caused, runs without preprocessing (which may hand back
// a point of its own transformed model) and with a tight integer tolerance.
struct Search {
  bool open_integers = false;
  bool careful = false;
  double integer_tolerance = 0;                // for a careful search
  const std::vector<double>* start = nullptr;  // a point that holds, for the search to begin from
  int max_nodes = 0;                           // a limit on the nodes searched, 0 for none
};

// A search of a model that a big coefficient still reaches proves nothing (big_coefficient_row),
// and on such a model CBC may branch for minutes; it looks for a point only, up to this many
// nodes, and the model narrowed by that point's objective is searched in full.
constexpr int kUntrustedSearchNodes = 100;

// The integer tolerance of a careful search: 1e-10, or tighter where a row's coefficients lie
// further apart, so that a big coefficient times an integer's distance from whole stays a
// thousandth of its smallest one. Below 1e-16 the distance is lost to rounding in any case.
double careful_integer_tolerance(const LinearModel& lp) {
  const double ratio = integer_row_ratio(lp);
  return ratio > 0 ? std::clamp(1e-3 / ratio, 1e-16, 1e-10) : 1e-10;
}

// Past this ratio of coefficients in a row, an integer's distance from whole that moves the row
// by a real amount is lost to rounding, and a careful search calls models with an optimum
// infeasible (load <= 1e18 * truck with a load of 25): its "infeasible" proves nothing there.
constexpr double kResolvedRatio = 1e16;

// A model with open integer columns is loaded without CBC's preprocessing.
CbcModelPtr cbc_load_for_search(const LinearModel& lp, const Search& how) {
  CbcModelPtr m = cbc_load(lp);
  if (how.open_integers || how.careful) Cbc_setParameter(m.get(), "preprocess", "off");
  if (how.careful) {
    char tolerance[32];
    std::snprintf(tolerance, sizeof tolerance, "%.17g", how.integer_tolerance);
    Cbc_setParameter(m.get(), "integerTolerance", tolerance);
  }
  if (how.max_nodes > 0) Cbc_setMaximumNodes(m.get(), how.max_nodes);
  if (how.start) {
    std::vector<int> cols(lp.ncols);
    for (int j = 0; j < static_cast<int>(lp.ncols); ++j) cols[j] = j;
    Cbc_setMIPStartI(m.get(), static_cast<int>(lp.ncols), cols.data(), how.start->data());
  }
  return m;
}

// Solves `m`, loaded by `load`. Where a solver's internal check fails, the model is loaded again
// and solved without the parts that such checks guard: presolve, preprocessing, cuts and
// heuristics. False where that fails too; `m` is then empty.
template <class Load>
bool solve_guarded(CbcModelPtr& m, const Load& load) {
  if (guarded_solve(m)) return true;
  m = load();
  for (const char* part : {"presolve", "preprocess", "cuts", "heuristics"})
    Cbc_setParameter(m.get(), part, "off");
  return guarded_solve(m);
}

// Decides "infeasible or unbounded". The relaxation has no finite optimum, so the model is
// unbounded exactly when it has a feasible point: a search with a zero objective looks for one
// and stops at the first. A search cut off by its limit leaves the answer undecided.
void decide_infeasible_or_unbounded(const LinearModel& lp, const Search& how, CbcOutcome& out) {
  auto load = [&] {
    CbcModelPtr m = cbc_load_for_search(lp, how);
    for (int j = 0; j < static_cast<int>(lp.ncols); ++j) Cbc_setObjCoeff(m.get(), j, 0.0);
    Cbc_setMaximumSolutions(m.get(), 1);
    if (how.open_integers) Cbc_setMaximumNodes(m.get(), kOpenSearchNodes);
    return m;
  };
  CbcModelPtr m = load();
  if (!solve_guarded(m, load)) {
    out.detail = "the search for a feasible point failed an internal check of the solver";
    return;
  }
  Cbc_Model* cbc = m.get();
  out.nodes += Cbc_getNodeCount(cbc);
  out.iterations += Cbc_getIterationCount(cbc);
  const double* found = Cbc_bestSolution(cbc);
  if (!found && Cbc_isProvenOptimal(cbc)) found = Cbc_getColSolution(cbc);
  if (found) {
    out.status = "unbounded";
    out.x.assign(found, found + lp.ncols);  // the point that confirms it
  } else if (Cbc_isProvenInfeasible(cbc))
    out.status = "infeasible";
  else
    out.detail = Cbc_isNodeLimitReached(cbc)
                     ? "the search for a feasible point stopped at its node limit"
                     : "the search for a feasible point ended without an answer";
}

// One search and its outcome as CBC states it, the point as CBC gives it.
CbcOutcome solve_once(const LinearModel& lp, long nint, const Search& how) {
  CbcOutcome out;
  auto load = [&] { return cbc_load_for_search(lp, how); };
  CbcModelPtr m = load();
  if (!solve_guarded(m, load)) return past_reach(lp);
  Cbc_Model* cbc = m.get();
  out.nodes = Cbc_getNodeCount(cbc);
  out.iterations = Cbc_getIterationCount(cbc);
  const double* best = nint > 0 ? Cbc_bestSolution(cbc) : nullptr;
  const bool proven_optimal = Cbc_isProvenOptimal(cbc);
  if (nint == 0 && proven_optimal) best = Cbc_getColSolution(cbc);
  if (nint > 0 && !best && proven_optimal) best = Cbc_getColSolution(cbc);
  out.has_solution = best != nullptr;
  if (best) out.x.assign(best, best + lp.ncols);  // its objective comes with the check
  out.best_bound = Cbc_getBestPossibleObjValue(cbc) + lp.obj_constant;
  if (proven_optimal && out.has_solution) {
    out.status = "optimal";
  } else if (Cbc_isContinuousUnbounded(cbc)) {
    out.status = nint == 0 || out.has_solution ? "unbounded" : "infeasible or unbounded";
  } else if (nint == 0 && Cbc_isProvenInfeasible(cbc)) {
    // A linear program is not branched on: CBC's "infeasible" then covers a dual
    // infeasible (unbounded) outcome too, which the initial solve tells apart.
    out.status = Cbc_isInitialSolveProvenPrimalInfeasible(cbc) ? "infeasible"
                 : Cbc_isInitialSolveAbandoned(cbc)            ? "error"
                                                               : "unbounded";
    if (out.status == "error") out.detail = "CLP gave up because of numerical difficulties";
  } else if (Cbc_isProvenInfeasible(cbc)) {
    out.status = "infeasible";
  } else if (Cbc_isAbandoned(cbc)) {
    out.status = "error";
    out.detail = "CBC abandoned the search because of numerical difficulties";
  } else if (out.has_solution) {
    out.status = "feasible";
    out.detail = Cbc_isSecondsLimitReached(cbc)    ? "the time limit"
                 : Cbc_isNodeLimitReached(cbc)     ? "the node limit"
                 : Cbc_isSolutionLimitReached(cbc) ? "the solution limit"
                                                   : "a limit";
  } else {
    out.status = "error";
    out.detail = "CBC stopped without a solution and without proving infeasibility";
  }
  if (out.status == "infeasible or unbounded") decide_infeasible_or_unbounded(lp, how, out);
  if (out.status != "optimal" && out.status != "feasible") {
    out.has_solution = false;                      // no finite optimum to report
    if (out.status != "unbounded") out.x.clear();  // a point of an unbounded model confirms it
  }
  return out;
}

// The objective at `x`.
double objective_at(const LinearModel& lp, const std::vector<double>& x) {
  double obj = lp.obj_constant;
  for (long j = 0; j < lp.ncols; ++j) obj += lp.obj[j] * x[j];
  return obj;
}

// Tidying may move the objective by no more than its own rounding: a few units in the last place.
constexpr double kObjectiveRounding = 4 * std::numeric_limits<double>::epsilon();

// Puts the point of `out` as the result prints it, with its objective, and returns what that
// point breaks. Integer values are whole. A continuous value is tidied to a whole number near it
// only where the point still holds then (5e-16 stays 5e-16 where a row needs 1e16 times it to
// reach 5) and the objective stays that of the solver's values (5000000.003 at a cost of 2.5
// stays, beside a constant that leaves an optimum of 0.0075).
PointBreach check_printed_point(const LinearModel& lp, long nint, CbcOutcome& out) {
  settle_slacks(lp, out.x);  // a slack that left its row in the model searched
  std::vector<double> solver(out.x.size());
  bool near_whole = false;  // some continuous value would be tidied
  for (long j = 0; j < lp.ncols; ++j) {
    const double printed = printed_value(lp, j, out.x[j]);
    solver[j] = lp.is_int[j] ? printed : out.x[j] + 0.0;  // + 0.0 prints -0.0 as 0.0
    near_whole = near_whole || printed != solver[j];
  }
  const double objective = objective_at(lp, solver);
  std::vector<double> tidied;
  bool tidy = false;
  if (near_whole) {
    const double moves = kObjectiveRounding * std::max(1.0, std::fabs(objective));
    tidied.resize(solver.size());
    for (long j = 0; j < lp.ncols; ++j) {
      const double printed = printed_value(lp, j, out.x[j]);
      tidied[j] = std::fabs(lp.obj[j] * (printed - solver[j])) > moves ? solver[j] : printed;
    }
    tidy = tidied != solver && std::fabs(objective_at(lp, tidied) - objective) <= moves;
  }
  PointBreach breach = first_breach(lp, tidy ? tidied : solver);
  // The tidied point is printed unless only the solver's values hold.
  const bool tidied_printed = tidy && (!breach.found() || first_breach(lp, solver).found());
  if (tidy && !tidied_printed) breach = PointBreach{};
  out.x.swap(tidied_printed ? tidied : solver);
  out.objective = tidied_printed ? objective_at(lp, out.x) : objective;
  if (nint == 0 && out.status == "optimal") out.best_bound = out.objective;
  return breach;
}

// `again` in place of `out`, with the work of both.
void take_over(CbcOutcome& out, CbcOutcome again) {
  again.nodes += out.nodes;
  again.iterations += out.iterations;
  out = std::move(again);
}

// The error that names what the solver's point breaks, with the work of both searches.
CbcOutcome broken_point(const CbcOutcome& out, const CbcOutcome& again, const PointBreach& breach) {
  CbcOutcome failed;
  failed.nodes = out.nodes + again.nodes;
  failed.iterations = out.iterations + again.iterations;
  failed.status = "error";
  failed.breach = breach;
  failed.detail = breach_text(
      breach, breach.row >= 0 ? "row " + std::to_string(breach.row + 1)
                              : "the bounds of column " + std::to_string(breach.col + 1));
  return failed;
}

// CBC's answer with its point checked: what the solver says, confirmed by a careful search where
// its point breaks the model or a big-M row may have caused its "infeasible". CBC searches
// `searched`, which has the whole points of `lp`; points are checked on `lp`. `broken` receives
// the solver's values of the last point checked: for the error that names a row, the point that
// breaks it.
CbcOutcome checked_search(const LinearModel& lp, const LinearModel& searched, long nint,
                          const Search& first, std::vector<double>* broken = nullptr) {
  Search how = first;
  CbcOutcome out = solve_once(searched, nint, how);
  if (out.has_solution) {
    if (broken) *broken = out.x;
    PointBreach breach = check_printed_point(lp, nint, out);
    if (!breach.found()) return out;
    // The point breaks the model as written: a careful search answers instead, and where it
    // gives no point that holds either, the answer is an error that names what is broken.
    how.careful = true;
    how.integer_tolerance = careful_integer_tolerance(searched);
    CbcOutcome again = solve_once(searched, nint, how);
    if (again.has_solution) {
      if (broken) *broken = again.x;
      PointBreach second = check_printed_point(lp, nint, again);
      if (!second.found()) {
        take_over(out, std::move(again));
        return out;
      }
      breach = second;
    } else if (again.status != "error" && integer_row_ratio(searched) <= kResolvedRatio) {
      take_over(out, std::move(again));  // infeasible or unbounded, as proved without the point
      return out;
    }
    return broken_point(out, again, breach);
  }
  if (out.status == "infeasible" && nint > 0 && integer_row_ratio(searched) >= kBigMRatio) {
    // An integer taken as whole within CBC's tolerance moves a big-M row by a real amount, and
    // searches led astray by it have called models with an optimum infeasible. The careful
    // search's point decides: one that holds is the answer, and one that breaks a row shows
    // that the first "infeasible" was not proved either (a link carried by an integer at
    // 1.7e-13), so the answer names the row.
    how.careful = true;
    how.integer_tolerance = careful_integer_tolerance(searched);
    CbcOutcome again = solve_once(searched, nint, how);
    if (again.has_solution) {
      if (broken) *broken = again.x;
      PointBreach breach = check_printed_point(lp, nint, again);
      if (breach.found()) return broken_point(out, again, breach);
      take_over(out, std::move(again));
    } else {
      out.nodes += again.nodes;
      out.iterations += again.iterations;
    }
  }
  return out;
}

// The magnitudes of the objective's terms at `x`, summed.
double objective_terms(const LinearModel& lp, const std::vector<double>& x) {
  double sum = 0;
  for (long j = 0; j < lp.ncols; ++j) sum += std::fabs(lp.obj[j] * x[j]);
  return sum;
}

// The point of `lp` with its integers at `fixed` and its continuous columns solved for (with
// the model's objective), in `near`; false where that solve gives no point or its point breaks
// a row. `near` receives the work in any case.
bool point_with_integers_at(const LinearModel& lp, long nint, const std::vector<double>& fixed,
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
  if (check_printed_point(lp, nint, solved).found()) return false;
  near = std::move(solved);
  return true;
}

// A point that holds near `x`, the solver's values of a point that breaks a row: the integers
// rounded and the continuous columns solved again with them there (an oven's bake moves to the
// oven fired); where that gives none, each integer of a row the rounded point breaks moved one
// step to the side that meets the row (an oven that carries a kitchen's bake unfired is fired),
// and the continuous columns solved again. False where neither gives a point that holds.
bool point_near(const LinearModel& lp, long nint, const std::vector<double>& x, CbcOutcome& near) {
  std::vector<double> rounded(x.size()), fixed(x.size());
  for (long j = 0; j < lp.ncols; ++j)
    rounded[j] = fixed[j] = lp.is_int[j] ? printed_value(lp, j, x[j]) : x[j];
  if (point_with_integers_at(lp, nint, rounded, near)) return true;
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
  return fixed != rounded && point_with_integers_at(lp, nint, fixed, near);
}

// Within this share of its magnitude, an objective is the same as another.
constexpr double kSameObjective = 1e-9;

// True where `a` is a better objective than `b` by more than their rounding.
bool better_objective(const LinearModel& lp, double a, double b) {
  const double gain = lp.maximize ? a - b : b - a;
  return gain > kSameObjective * std::max(1.0, std::fabs(b));
}

// `lp` with every column continuous.
LinearModel relaxation_of(const LinearModel& lp) {
  LinearModel relaxed = lp;
  std::fill(relaxed.is_int.begin(), relaxed.is_int.end(), 0);
  return relaxed;
}

// A point of the model that holds, looked for with a zero objective; none where the search
// finds none or its point breaks a row. `out` receives the work, and "infeasible" where the search
// proves that.
std::vector<double> point_that_holds(const LinearModel& lp, const Search& how, CbcOutcome& out) {
  CbcOutcome search;
  decide_infeasible_or_unbounded(lp, how, search);
  out.nodes += search.nodes;
  out.iterations += search.iterations;
  if (search.status == "infeasible") out.status = "infeasible";
  if (search.x.empty()) return {};
  for (long j = 0; j < lp.ncols; ++j) search.x[j] = printed_value(lp, j, search.x[j]);
  if (first_breach(lp, search.x).found()) return {};
  return search.x;
}

// A careful search's "infeasible" confirms one only where its integer tolerance resolves the
// model's big coefficients: a thousandth of the smallest coefficient at a tolerance of 1e-16.
constexpr double kConfirmedRatio = 1e13;

// A point of `lp` found in a box: every continuous column held within a thousand times the
// largest bound of the model below 1e15, so that the box's bounds bring the big coefficients
// down (row_strengthening) and CBC's search resolves them. A point found holds for `lp`; a box
// without one proves nothing.
bool point_in_box(const LinearModel& lp, const LinearModel& searched, long nint, const Search& how,
                  CbcOutcome& known) {
  double size = 1;
  for (const std::vector<double>* bounds :
       {&searched.row_lb, &searched.row_ub, &searched.col_lb, &searched.col_ub})
    for (double b : *bounds)
      if (std::fabs(b) < kRowBoundLimit) size = std::max(size, std::fabs(b));
  const double box = 1e3 * size;
  LinearModel boxed = searched;
  for (long j = 0; j < lp.ncols; ++j)
    if (!lp.is_int[j]) {
      boxed.col_lb[j] = std::max(boxed.col_lb[j], -box);
      boxed.col_ub[j] = std::min(boxed.col_ub[j], box);
    }
  const LinearModel strong = strengthen(boxed).lp;
  CbcOutcome found = checked_search(lp, strong, nint, how);
  known.nodes += found.nodes;
  known.iterations += found.iterations;
  if (!found.has_solution) return false;
  found.nodes = known.nodes;
  found.iterations = known.iterations;
  known = std::move(found);
  return true;
}

// A point of `lp` that holds where CBC's searches gave none: near the relaxation's optimum, or
// for a model with big coefficients in a box (point_in_box). `relaxation_status` receives the
// status of the relaxation of `searched`; `known` the work in any case.
bool point_beside_searches(const LinearModel& lp, const LinearModel& searched, long nint,
                           const Search& how, std::string& relaxation_status, CbcOutcome& known) {
  CbcOutcome relaxation = solve_once(relaxation_of(searched), 0, Search{});
  known.iterations += relaxation.iterations;
  relaxation_status = relaxation.status;
  if (relaxation.status == "infeasible") return false;
  if (relaxation.status == "optimal" && point_near(lp, nint, relaxation.x, known)) return true;
  Search whole = how;
  whole.max_nodes = 0;
  return integer_row_ratio(searched) >= kBigMRatio &&
         point_in_box(lp, searched, nint, whole, known);
}

// CBC's "infeasible" for `lp` (searched as `searched`), confirmed before it is given: by a
// relaxation without a point, or by a search for any point that proves there is none. A point
// that holds found on the way (point_beside_searches, or by that search) goes to `known`, and
// true is returned. Where nothing confirms the "infeasible", `out` becomes the error that says
// so.
bool confirm_infeasible(const LinearModel& lp, const LinearModel& searched, long nint,
                        const Search& how, CbcOutcome& out, CbcOutcome& known) {
  std::string relaxation;
  if (point_beside_searches(lp, searched, nint, how, relaxation, known)) return true;
  if (relaxation == "infeasible") return false;
  const double ratio = integer_row_ratio(searched);
  Search careful = how;
  careful.max_nodes = 0;
  if (ratio >= kBigMRatio) {
    careful.careful = true;
    careful.integer_tolerance = careful_integer_tolerance(searched);
  }
  CbcOutcome search;
  std::vector<double> point = point_that_holds(searched, careful, search);
  out.nodes += search.nodes;
  out.iterations += search.iterations;
  if (!point.empty()) settle_slacks(lp, point);
  if (!point.empty() && !first_breach(lp, point).found()) {
    known.x = std::move(point);
    known.objective = objective_at(lp, known.x);
    return true;
  }
  if (search.status == "infeasible" && ratio <= kConfirmedRatio) return false;
  out.status = "error";
  out.detail =
      "it called the model infeasible, but that could not be confirmed: its relaxation has "
      "points, and the search for a point with whole integers ended without one";
  return false;
}

// A point of `lp` that holds, known from CBC's checked answer `out`: its own point; else near the
// point that breaks the row its error names (`broken`, the solver's values); else, where it calls
// the model infeasible, one found while that is confirmed (confirm_infeasible), and after any
// other error one found beside the searches. False where none is known; `known` receives the
// work in any case.
bool known_point(const LinearModel& lp, const LinearModel& searched, long nint, const Search& how,
                 const std::vector<double>& broken, CbcOutcome& out, CbcOutcome& known) {
  if (out.has_solution) {
    known.x = out.x;
    known.objective = out.objective;
    return true;
  }
  if (out.status == "error" && out.breach.found() && !broken.empty() &&
      point_near(lp, nint, broken, known))
    return true;
  if (out.status == "infeasible") return confirm_infeasible(lp, searched, nint, how, out, known);
  std::string relaxation;
  return out.status == "error" && point_beside_searches(lp, searched, nint, how, relaxation, known);
}

// `out` becomes the answer of `known`, a point that holds which no search proved optimal.
void take_known_point(CbcOutcome& out, const CbcOutcome& known) {
  out.status = "feasible";
  out.detail.clear();
  out.has_solution = true;
  out.x = known.x;
  out.objective = known.objective;
  out.best_bound = std::numeric_limits<double>::quiet_NaN();  // none that a search proved
  out.breach = PointBreach{};
}

// A big-M model solved again within the objective of a point that holds (within_objective):
// where its big coefficients come down to what the rows' other columns can reach, CBC's integer
// tolerance no longer lets an integer near 0 carry a row, and the search proves the model's own
// optimum. `out` is CBC's checked answer, and `broken` the solver's values of a point that breaks
// the row its error names (see known_point). The new answer replaces `out` only where its point
// holds for the model as written and it is better than `out`, or proves what `out` did not.
void solve_within_objective(const LinearModel& lp, const LinearModel& searched, long nint,
                            const Search& how, const std::vector<double>& broken, CbcOutcome& out) {
  CbcOutcome known;
  const bool found = known_point(lp, searched, nint, how, broken, out, known);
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
  if (!again.has_solution || check_printed_point(lp, nint, again).found()) return;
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

// The answer of a model that CBC called unbounded though no direction improves its objective
// without limit: its optimum has a value from 1e20 on, which is infinite to CBC. The relaxation
// (CLP solves a linear program there) shows the continuous columns that reach that far; the
// model with those in larger units is solved, and its point is checked on the model as written.
// False where this gives no answer that holds.
bool solve_in_larger_units(const LinearModel& lp, long nint, const Search& how, CbcOutcome& out) {
  CbcOutcome relaxation = solve_once(relaxation_of(lp), 0, Search{});
  out.iterations += relaxation.iterations;
  if (relaxation.status != "optimal") return false;
  const std::vector<double> unit = larger_units(lp, relaxation.x);
  if (unit.empty()) return false;
  const LinearModel larger = in_units(lp, unit);
  CbcOutcome answer = checked_search(larger, larger, nint, how);
  out.nodes += answer.nodes;
  out.iterations += answer.iterations;
  if (!answer.has_solution) return false;
  for (long j = 0; j < lp.ncols; ++j) answer.x[j] *= unit[j];
  if (check_printed_point(lp, nint, answer).found()) return false;
  answer.nodes = out.nodes;
  answer.iterations = out.iterations;
  out = std::move(answer);
  return true;
}

// The column whose value reaches the solver's limit of 1e20 at the model's optimum: the largest
// in the relaxation with every column held within 1e19, where that reaches the hold. -1 where
// none shows. `iterations` is increased by the solver's.
long column_past_limit(const LinearModel& lp, long& iterations) {
  constexpr double kHold = 1e19;
  LinearModel held = relaxation_of(lp);
  for (long j = 0; j < lp.ncols; ++j) {
    held.col_lb[j] = std::max(held.col_lb[j], -kHold);
    held.col_ub[j] = std::min(held.col_ub[j], kHold);
  }
  CbcOutcome relaxation = solve_once(held, 0, Search{});
  iterations += relaxation.iterations;
  if (relaxation.status != "optimal") return -1;
  long col = -1;
  for (long j = 0; j < lp.ncols; ++j)
    if (std::fabs(relaxation.x[j]) >= 0.5 * kHold &&
        (col < 0 || std::fabs(relaxation.x[j]) > std::fabs(relaxation.x[col])))
      col = j;
  return col;
}

// CBC takes numbers from 1e20 on as infinite, and calls a model whose optimum lies there
// unbounded. An "unbounded" is given only with its proof: a direction that improves the
// objective without limit (improving_ray) and a point of the model that holds. Without a
// direction the status is an error that says why the solver failed; with one but no point, the
// model is infeasible, or the answer stays open.
void confirm_unbounded(const LinearModel& lp, long nint, const Search& how, CbcOutcome& out) {
  std::vector<double> point;
  point.swap(out.x);
  switch (improving_ray(lp, out.iterations)) {
    case RayOutcome::none:
      if (solve_in_larger_units(lp, nint, how, out)) return;
      out.status = "error";
      out.detail = limit_text("a value");
      out.limit_col = column_past_limit(lp, out.iterations);
      return;
    case RayOutcome::undecided:
      out.status = "error";
      out.detail =
          "it called the model unbounded, and no direction that improves the objective without "
          "limit could be confirmed";
      return;
    case RayOutcome::found:
      break;
  }
  if (!point.empty()) {
    for (long j = 0; j < lp.ncols; ++j) point[j] = printed_value(lp, j, point[j]);
    if (!first_breach(lp, point).found()) return;
  }
  if (!point_that_holds(lp, how, out).empty()) return;
  if (out.status == "unbounded") {
    out.status = "infeasible or unbounded";
    out.detail = "the search for a feasible point ended without a point that holds";
  }
}

// True where `bound`, a bound on the objective of every point, proves `objective` optimal: it is
// no better than it by more than their rounding, or, where the objective takes whole values
// only, by less than 1 (CBC's own gap for such a model).
bool bound_meets(const LinearModel& lp, double objective, double bound) {
  const double gain = lp.maximize ? bound - objective : objective - bound;
  if (gain <= kSameObjective * std::max(1.0, std::fabs(objective))) return true;
  if (gain >= 1 || objective != std::round(objective)) return false;
  for (long j = 0; j < lp.ncols; ++j)
    if (lp.obj[j] != 0 && (!lp.is_int[j] || lp.obj[j] != std::round(lp.obj[j]))) return false;
  return lp.obj_constant == std::round(lp.obj_constant);
}

// An "optimal" of a MIP given only with its proof for the model as written: CBC's bound meets its
// point's objective, and no big coefficient reached that search (big_row). Else the relaxation of
// `searched` (whose optimum bounds every whole point) proves it where its optimum meets the
// objective, or where its own point, the integers rounded and the continuous columns solved
// again, holds at that optimum. Where nothing proves it, the answer is "feasible": with CBC's
// bound after a trusted search, and with none proved after one a big coefficient reached.
void confirm_optimum(const LinearModel& lp, const LinearModel& searched, long nint,
                     CbcOutcome& out) {
  const bool trusted = out.big_row < 0;
  const bool bounded = !std::isnan(out.best_bound);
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
    if (!optimal && point_with_integers_at(lp, nint, rounded, whole) && proved(whole.objective)) {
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
      return;
    }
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

}  // namespace

std::vector<double> any_point(const LinearModel& lp, bool& proved_none, CbcOutcome& out) {
  Search how;
  how.open_integers = has_open_integer_column(lp);
  CbcOutcome search;
  decide_infeasible_or_unbounded(lp, how, search);
  out.nodes += search.nodes;
  out.iterations += search.iterations;
  proved_none = search.status == "infeasible";
  return search.x;
}

CbcOutcome cbc_solve(const LinearModel& lp) {
  long nint = 0;
  for (char c : lp.is_int) nint += c;
  // No search ends on a row whose integer columns cannot meet it, so it is looked for first.
  if (nint > 0 && has_integer_row_without_point(lp)) {
    CbcOutcome out;
    out.status = "infeasible";
    return out;
  }
  Search how;
  how.open_integers = has_open_integer_column(lp);
  // A model with big coefficients reaches CBC with them strengthened, its first step.
  const bool big = nint > 0 && integer_row_ratio(lp) >= kBigMRatio;
  const LinearModel strong = big ? strengthen(lp).lp : LinearModel{};
  const LinearModel& searched = big ? strong : lp;
  const long big_row = big ? big_coefficient_row(searched) : -1;
  Search first = how;
  if (big_row >= 0) first.max_nodes = kUntrustedSearchNodes;
  std::vector<double> broken;
  CbcOutcome out = checked_search(lp, searched, nint, first, &broken);
  if (nint > 0) {
    out.big_row = big_row;
    if (big || out.status == "infeasible")
      solve_within_objective(lp, searched, nint, how, broken, out);
    if (out.has_solution) confirm_optimum(lp, searched, nint, out);
  }
  if (out.status == "unbounded") confirm_unbounded(lp, nint, how, out);
  certify(lp, out);
  out.x.resize(out.has_solution ? out.x.size() : 0);
  return out;
}

}  // namespace velda::core
