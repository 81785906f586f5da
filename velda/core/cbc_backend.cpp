#include "velda/core/cbc_backend.hpp"

#include <vector>

#include "velda/core/cbc_search.hpp"
#include "velda/core/certificate.hpp"
#include "velda/core/checked_search.hpp"
#include "velda/core/integer_optimum.hpp"
#include "velda/core/integer_rows.hpp"
#include "velda/core/model_scaling.hpp"
#include "velda/core/narrowed_search.hpp"
#include "velda/core/point_check.hpp"
#include "velda/core/row_strengthening.hpp"
#include "velda/core/unbounded_claim.hpp"

namespace velda::core {
namespace {

// The searches give an answer and its point, and the certificate gives it the status its proof
// carries. What stays here besides the searches is what the certificate builds on: an integer
// model's bound (confirm_optimum), an "infeasible" that no search for a point contradicts
// (confirm_infeasible, through solve_within_objective) and the answer to an "unbounded" that
// reached the solver's limit of 1e20 (confirm_unbounded).
CbcOutcome searched_and_certified(const LinearModel& lp) {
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
  // An "infeasible" of an integer model is confirmed below (solve_within_objective), which also
  // looks for a point: a careful search of the whole model first would repeat that work, and
  // on 10,000 big-M links it took a minute.
  CbcOutcome out = checked_search(lp, searched, nint, first, &broken, false);
  if (nint > 0) {
    out.big_row = big_row;
    if (big || out.status == "infeasible")
      solve_within_objective(lp, searched, nint, how, broken, out);
    if (out.has_solution) confirm_optimum(lp, searched, out);
  }
  if (out.status == "unbounded") confirm_unbounded(lp, nint, how, out);
  certify(lp, out);
  return out;
}

// `out`, an answer to the model scaled by `s`, in the units of `lp`, the model as written. False
// where its point, printed as the result prints it, breaks `lp`.
bool answer_as_written(const LinearModel& lp, const Scaling& s, CbcOutcome& out) {
  if (out.x.empty()) return true;
  out.x = point_as_written(out.x, s);
  if (first_breach(lp, out.x).found()) {  // else as the result prints it
    for (long j = 0; j < lp.ncols; ++j) out.x[j] = printed_value(lp, j, out.x[j]);
    if (first_breach(lp, out.x).found()) return false;
  }
  if (out.has_solution) out.objective = objective_at(lp, out.x);
  return true;
}

}  // namespace

// The model is searched and certified in the units that bring its numbers near 1; the answer
// is mapped back and checked on the model as written. Where its point does not hold there, or
// the scaled model gave no answer, the model is searched as written.
CbcOutcome cbc_solve(const LinearModel& lp) {
  const Scaling s = choose_scaling(lp);
  CbcOutcome out = searched_and_certified(s.empty() ? lp : scaled_model(lp, s));
  if (!s.empty()) {
    const bool holds = answer_as_written(lp, s, out);
    const bool answered = out.status != "error" && out.status != "infeasible or unbounded";
    if (!holds || !answered) out = searched_and_certified(lp);
  }
  out.x.resize(out.has_solution ? out.x.size() : 0);  // an unbounded model's point is not printed
  return out;
}

}  // namespace velda::core
