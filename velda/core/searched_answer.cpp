// The searches' answer (see searched_answer.hpp).
#include "velda/core/searched_answer.hpp"

#include <vector>

#include "velda/core/cbc_search.hpp"
#include "velda/core/checked_search.hpp"
#include "velda/core/integer_optimum.hpp"
#include "velda/core/narrowed_search.hpp"
#include "velda/core/unbounded_claim.hpp"

namespace velda::core {

// A model already known to have no whole point returns at once with only its status set, and no
// search runs.
CbcOutcome searched_answer(const SearchModel& m) {
  const LinearModel& lp = m.lp();
  if (m.no_whole_point) {
    CbcOutcome out;
    out.status = "infeasible";
    return out;
  }
  Search how;
  how.open_integers = m.open_integers;
  // A search that a big coefficient still reaches looks for a point only.
  const long big_row = m.big ? m.big_row : -1;
  Search first = how;
  // Only the first search is capped at kUntrustedSearchNodes nodes, and only when a big
  // coefficient still reaches a row; the later searches take `how` without that cap.
  if (big_row >= 0) first.max_nodes = kUntrustedSearchNodes;
  std::vector<double> broken;
  CbcOutcome out = checked_search(lp, m.searched(), m.integers, first, &broken);
  if (m.integers > 0) {
    out.big_row = big_row;
    // The search within the objective runs after a search with big coefficients or after an
    // "infeasible", and takes whatever checked_search left in `broken`.
    if (m.big || out.status == "infeasible")
      solve_within_objective(lp, m.searched(), m.integers, how, broken, out);
    if (out.has_solution) confirm_optimum(lp, m.searched(), m.cut_row, out);
  }
  // This is checked after the integer steps, so it sees the status they left in `out`.
  if (out.status == "unbounded") confirm_unbounded(lp, m.integers, how, out);
  return out;
}

}  // namespace velda::core
