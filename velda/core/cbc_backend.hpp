#pragma once
// CBC as the core uses it: one load from compressed columns, a silent solve, and the
// outcome read from proven optimality, infeasibility and unboundedness.
#include <memory>
#include <string>
#include <vector>

#include "velda/core/instance.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"

namespace velda::core {

// CBC's C interface hands out its models as untyped pointers.
struct CbcModelDeleter {
  void operator()(void* m) const;
};
using CbcModelPtr = std::unique_ptr<void, CbcModelDeleter>;

// A silenced CBC model holding `lp`, loaded with one Cbc_loadProblem call.
CbcModelPtr cbc_load(const LinearModel& lp);

struct CbcOutcome {
  std::string status;  // optimal, feasible, infeasible, unbounded, infeasible or unbounded, error
  bool has_solution = false;
  std::vector<double> x;
  double objective = 0;
  double best_bound = 0;
  long nodes = 0;
  long iterations = 0;
  std::string detail;  // why a run ended without a proven result
  PointBreach breach;  // for an error: what the solver's point breaks
  // For a "feasible" without a proved bound: the row whose big coefficient still reached the
  // search (-1 for none). For the error of the solver's limit of 1e20: the column that reached
  // it (-1 where none is known).
  long big_row = -1;
  long limit_col = -1;
  // For the error of a solve that failed an internal check of the solver: the row whose numbers
  // lie furthest apart, past the solver's reach.
  long reach_row = -1;
  // For a linear program solved by CLP alone: the multipliers of its rows, which the
  // certificate's dual bound takes before it solves the model again.
  std::vector<double> y;
};

// Why a "feasible" has no bound where the solver's bound fell short of a point that holds.
extern const char* const kLostPoints;

// The error of a solve that failed an internal check of the solver on `lp` (guarded_solve).
CbcOutcome past_reach(const LinearModel& lp);

// "it stopped at a failed internal check: the numbers in <row> are past its reach"
std::string reach_text(const std::string& row);

// Solves `lp`: the model is scaled into units near 1 (model_scaling), CBC's searches give an
// answer and its point, the certificate (certify) gives it the status its proof carries, and the
// answer is mapped back and checked on `lp`. An "optimal" or "feasible" outcome holds a point, as
// the result prints it, that meets every row and bound of `lp` (see first_breach); where the solver
// gives no such point, the outcome is an error naming the row or bound broken. A model with big
// coefficients is searched with them strengthened (row_strengthening). "optimal" is given only
// where the proof holds for `lp`: within the gap of the bound proved, and from a search that no
// big coefficient reached, or from the relaxation; a MIP's "infeasible" only where its
// relaxation or a search for any point confirms it. An "unbounded" outcome comes with an
// improving direction and a point that holds; where the solver's "unbounded" has none, because
// a value reached its limit of 1e20, the outcome is the optimum found in larger units or an
// error that says so.
CbcOutcome cbc_solve(const LinearModel& lp);

// A point of `lp` as a search with a zero objective gives it, unchecked; empty where none is
// found. `proved_none` is set where that search proves that there is none; `out` receives the
// search's work.
std::vector<double> any_point(const LinearModel& lp, bool& proved_none, CbcOutcome& out);

// The power of two that brings a row's finite bounds below what CLP keeps as a bound (1e15), or
// 1. A row scaled by a power of two keeps its coefficients and bounds exact.
double row_scale(double lo, double hi);

// Why the solver failed where a value of `what` ("the value of x") reached its limit of 1e20.
std::string limit_text(const std::string& what);

// "2.10.8" or what the library reports.
std::string cbc_version();

}  // namespace velda::core
