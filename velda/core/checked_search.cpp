#include "velda/core/checked_search.hpp"

#include "velda/core/lp_proofs.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"
#include "velda/core/model_arithmetic/printed_point.hpp"

namespace velda::core {

namespace {

// The error that names what the solver's point breaks, with the work of the search.
CbcOutcome broken_point(const CbcOutcome& out, const PointBreach& breach) {
  CbcOutcome failed;
  failed.nodes = out.nodes;
  failed.iterations = out.iterations;
  failed.status = "error";
  failed.breach = breach;
  failed.detail = breach_text(
      breach, breach.row >= 0 ? "row " + std::to_string(breach.row + 1)
                              : "the bounds of column " + std::to_string(breach.col + 1));
  return failed;
}

// The first search of `searched`. A linear program is solved by CLP alone, where it finds the
// optimum: the multipliers come with the point, and the certificate's dual bound needs no second
// load and presolve of the model. Every other outcome of CLP's is left to CBC's solve, which tells
// an infeasible model from an unbounded one.
CbcOutcome first_search(const LinearModel& searched, long nint, const Search& how) {
  if (nint == 0) {
    LpAnswer a = clp_answer(searched, false, false);
    if (a.status == 0) {
      CbcOutcome out;
      out.status = "optimal";
      out.has_solution = true;
      out.x = std::move(a.x);
      out.y = std::move(a.y);
      out.iterations = a.iterations;
      out.best_bound = objective_at(searched, out.x);
      return out;
    }
  }
  return solve_once(searched, nint, how);
}

}  // namespace

// What the solver says, its point checked on the model as written.
CbcOutcome checked_search(const LinearModel& lp, const LinearModel& searched, long nint,
                          const Search& first, std::vector<double>* broken) {
  CbcOutcome out = first_search(searched, nint, first);
  if (!out.has_solution) return out;
  if (broken) *broken = out.x;
  const PointBreach breach = check_printed_point(lp, out.x, out.objective);
  // A point that breaks the model as written is no answer: the error names what it breaks.
  return breach.found() ? broken_point(out, breach) : out;
}

}  // namespace velda::core
