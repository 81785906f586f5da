#include "velda/core/cbc_backend.hpp"

#include <coin/Cbc_C_Interface.h>

#include <cmath>
#include <type_traits>

#include "velda/core/integer_rows.hpp"

namespace velda::core {

void CbcModelDeleter::operator()(void* m) const {
  Cbc_deleteModel(m);
}

std::string cbc_version() {
  return Cbc_getVersion();
}

CbcModelPtr cbc_load(const LinearModel& lp) {
  CbcModelPtr m(Cbc_newModel());
  Cbc_setLogLevel(m.get(), 0);
  Cbc_setParameter(m.get(), "log", "0");
  Cbc_setParameter(m.get(), "slog", "0");
  Columns cols = to_columns(lp);
  static_assert(std::is_same_v<CoinBigIndex, int>, "column starts are handed over as they are");
  const int ncols = static_cast<int>(lp.ncols), nrows = static_cast<int>(lp.nrows());
  Cbc_loadProblem(m.get(), ncols, nrows, cols.start.data(), cols.index.data(), cols.value.data(),
                  lp.col_lb.data(), lp.col_ub.data(), lp.obj.data(), lp.row_lb.data(),
                  lp.row_ub.data());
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

// A model with open integer columns is loaded without CBC's preprocessing.
CbcModelPtr cbc_load_for_search(const LinearModel& lp, bool open_integers) {
  CbcModelPtr m = cbc_load(lp);
  if (open_integers) Cbc_setParameter(m.get(), "preprocess", "off");
  return m;
}

// Decides "infeasible or unbounded". The relaxation has no finite optimum, so the model is
// unbounded exactly when it has a feasible point: a search with a zero objective looks for one
// and stops at the first. A search cut off by its limit leaves the answer undecided.
void decide_infeasible_or_unbounded(const LinearModel& lp, bool open_integers, CbcOutcome& out) {
  CbcModelPtr m = cbc_load_for_search(lp, open_integers);
  Cbc_Model* cbc = m.get();
  for (int j = 0; j < static_cast<int>(lp.ncols); ++j) Cbc_setObjCoeff(cbc, j, 0.0);
  Cbc_setMaximumSolutions(cbc, 1);
  if (open_integers) Cbc_setMaximumNodes(cbc, kOpenSearchNodes);
  Cbc_solve(cbc);
  out.nodes += Cbc_getNodeCount(cbc);
  out.iterations += Cbc_getIterationCount(cbc);
  if (Cbc_bestSolution(cbc) || Cbc_isProvenOptimal(cbc))
    out.status = "unbounded";
  else if (Cbc_isProvenInfeasible(cbc))
    out.status = "infeasible";
  else
    out.detail = Cbc_isNodeLimitReached(cbc)
                     ? "the search for a feasible point stopped at its node limit"
                     : "the search for a feasible point ended without an answer";
}

}  // namespace

CbcOutcome cbc_solve(const LinearModel& lp) {
  CbcOutcome out;
  long nint = 0;
  for (char c : lp.is_int) nint += c;
  // No search ends on a row whose integer columns cannot meet it, so it is looked for first.
  if (nint > 0 && has_integer_row_without_point(lp)) {
    out.status = "infeasible";
    return out;
  }
  const bool open_integers = has_open_integer_column(lp);
  CbcModelPtr m = cbc_load_for_search(lp, open_integers);
  Cbc_solve(m.get());
  Cbc_Model* cbc = m.get();
  out.nodes = Cbc_getNodeCount(cbc);
  out.iterations = Cbc_getIterationCount(cbc);
  const double* best = nint > 0 ? Cbc_bestSolution(cbc) : nullptr;
  const bool proven_optimal = Cbc_isProvenOptimal(cbc);
  if (nint == 0 && proven_optimal) best = Cbc_getColSolution(cbc);
  if (nint > 0 && !best && proven_optimal) best = Cbc_getColSolution(cbc);
  out.has_solution = best != nullptr;
  if (best) {
    out.x.assign(best, best + lp.ncols);
    double obj = lp.obj_constant;
    for (long j = 0; j < lp.ncols; ++j) obj += lp.obj[j] * out.x[j];
    out.objective = obj;
  }
  out.best_bound = Cbc_getBestPossibleObjValue(cbc) + lp.obj_constant;
  if (proven_optimal && out.has_solution) {
    out.status = "optimal";
    if (nint == 0) out.best_bound = out.objective;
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
  if (out.status == "infeasible or unbounded")
    decide_infeasible_or_unbounded(lp, open_integers, out);
  if (out.status != "optimal" && out.status != "feasible") {
    out.has_solution = false;  // no finite optimum to report
    out.x.clear();
  }
  return out;
}

}  // namespace velda::core
