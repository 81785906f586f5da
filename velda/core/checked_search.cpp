#include "velda/core/checked_search.hpp"

#include "velda/core/lp_proofs.hpp"
#include "velda/core/point_check.hpp"
#include "velda/core/point_tidying.hpp"

namespace velda::core {

namespace {

// Past this ratio of coefficients in a row, an integer's distance from whole that moves the row
// by a real amount is lost to rounding, and a careful search calls models with an optimum
// infeasible (load <= 1e18 * truck with a load of 25): its "infeasible" proves nothing there.
constexpr double kResolvedRatio = 1e16;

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

// The search of `searched` again, careful: without preprocessing and with a tight integer
// tolerance (Search).
CbcOutcome careful_search(const LinearModel& searched, long nint, Search how) {
  how.careful = true;
  how.integer_tolerance = careful_integer_tolerance(searched);
  return solve_once(searched, nint, how);
}

// The first search of `searched`. A linear program is solved by CLP alone, where it finds the
// optimum: the multipliers come with the point, and the certificate's dual bound needs no second
// load and presolve of the model. Every other outcome of CLP's is left to CBC's solve, which tells
// an infeasible model from an unbounded one.
CbcOutcome first_search(const LinearModel& searched, long nint, const Search& how) {
  if (nint == 0 && !how.careful) {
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

// What the solver says, searched again carefully where its point breaks the model or a big-M row
// may have caused its "infeasible".
CbcOutcome checked_search(const LinearModel& lp, const LinearModel& searched, long nint,
                          const Search& first, std::vector<double>* broken,
                          bool search_infeasible_again) {
  CbcOutcome out = first_search(searched, nint, first);
  if (out.has_solution) {
    if (broken) *broken = out.x;
    PointBreach breach = check_printed_point(lp, out);
    if (!breach.found()) return out;
    // The point breaks the model as written: a careful search answers instead, and where it
    // gives no point that holds either, the answer is an error that names what is broken.
    CbcOutcome again = careful_search(searched, nint, first);
    if (again.has_solution) {
      if (broken) *broken = again.x;
      PointBreach second = check_printed_point(lp, again);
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
  if (out.status == "infeasible" && search_infeasible_again && nint > 0 &&
      integer_row_ratio(searched) >= kBigMRatio) {
    // An integer taken as whole within CBC's tolerance moves a big-M row by a real amount, and
    // searches led astray by it have called models with an optimum infeasible. The careful
    // search's point decides: one that holds is the answer, and one that breaks a row shows
    // that the first "infeasible" was not proved either (a link carried by an integer at
    // 1.7e-13), so the answer names the row.
    CbcOutcome again = careful_search(searched, nint, first);
    if (again.has_solution) {
      if (broken) *broken = again.x;
      PointBreach breach = check_printed_point(lp, again);
      if (breach.found()) return broken_point(out, again, breach);
      take_over(out, std::move(again));
    } else {
      out.nodes += again.nodes;
      out.iterations += again.iterations;
    }
  }
  return out;
}

}  // namespace velda::core
