#include "velda/core/cbc_search.hpp"

#include <coin/Cbc_C_Interface.h>

#include <algorithm>
#include <cmath>

#include "velda/core/guarded_solve.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"

namespace velda::core {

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

// On integer columns without a finite bound CBC's search need not end: with its preprocessing
// on, an infeasible model keeps branching while every node tightens the columns' bounds a
// little further, and a few hundred nodes deep its in-tree dives pass the node limit. Such
// models are solved without preprocessing, and the feasibility search stops at this limit.
constexpr int kOpenSearchNodes = 200;

// True where a column's finite bound reaches 1e15 or more. On such a model CBC's feasibility
// pump (in Debian's CBC 2.10) has written past its own arrays, which ends the solve in the heap's
// abort, where no guard can catch it.
bool has_vast_bound(const LinearModel& lp) {
  for (long j = 0; j < lp.ncols; ++j)
    for (double b : {lp.col_lb[j], lp.col_ub[j]})
      if (std::isfinite(b) && std::fabs(b) >= kRowBoundLimit) return true;
  return false;
}

// A model with open integer columns is loaded without CBC's preprocessing.
CbcModelPtr cbc_load_for_search(const LinearModel& lp, const Search& how) {
  CbcModelPtr m = cbc_load(lp);
  if (has_vast_bound(lp)) Cbc_setParameter(m.get(), "feasibilityPump", "off");
  // A model already in units near 1 reaches CLP without its own scaling: on top of the exact
  // powers of two, CLP's scaling has ended a branch and bound in a double free (a dual simplex
  // of a model whose rows, as written, hold 1e18 beside 1.5).
  if (lp.units_scaled) Cbc_setParameter(m.get(), "scaling", "off");
  // A point is taken as better than CBC's best by any amount: by default it must be better by
  // 1e-5, and a search that drops one better by 1e-8 on an objective of 1 calls its own optimal.
  Cbc_setParameter(m.get(), "increment", "1e-10");
  if (how.open_integers) Cbc_setParameter(m.get(), "preprocess", "off");
  if (how.plain)
    for (const char* part : {"cuts", "heuristics"}) Cbc_setParameter(m.get(), part, "off");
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

}  // namespace

bool has_open_integer_column(const LinearModel& lp) {
  for (long j = 0; j < lp.ncols; ++j)
    if (lp.is_int[j] && (std::isinf(lp.col_lb[j]) || std::isinf(lp.col_ub[j]))) return true;
  return false;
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

}  // namespace velda::core
