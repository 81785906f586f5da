#include "velda/core/cbc_backend.hpp"

#include <coin/Cbc_C_Interface.h>

#include <cmath>
#include <type_traits>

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

CbcOutcome cbc_solve(const LinearModel& lp) {
  CbcOutcome out;
  long nint = 0;
  for (char c : lp.is_int) nint += c;
  CbcModelPtr m = cbc_load(lp);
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
  if (out.status != "optimal" && out.status != "feasible") {
    out.has_solution = false;  // no finite optimum to report
    out.x.clear();
  }
  return out;
}

}  // namespace velda::core
