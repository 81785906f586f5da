#include "velda/core/cbc_backend.hpp"

#include <vector>

#include "velda/core/cbc_search.hpp"
#include "velda/core/certificate.hpp"
#include "velda/core/checked_search.hpp"
#include "velda/core/integer_optimum.hpp"
#include "velda/core/integer_rows.hpp"
#include "velda/core/narrowed_search.hpp"
#include "velda/core/point_check.hpp"
#include "velda/core/row_strengthening.hpp"
#include "velda/core/unbounded_claim.hpp"

namespace velda::core {

// The searches give an answer and its point, and the certificate gives it the status its proof
// carries. What stays here besides the searches is what the certificate builds on: an integer
// model's bound (confirm_optimum), an "infeasible" that no search for a point contradicts
// (confirm_infeasible, through solve_within_objective) and the answer to an "unbounded" that
// reached the solver's limit of 1e20 (confirm_unbounded).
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
    if (out.has_solution) confirm_optimum(lp, searched, out);
  }
  if (out.status == "unbounded") confirm_unbounded(lp, nint, how, out);
  certify(lp, out);
  out.x.resize(out.has_solution ? out.x.size() : 0);
  return out;
}

}  // namespace velda::core
