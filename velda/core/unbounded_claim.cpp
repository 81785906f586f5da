#include "velda/core/unbounded_claim.hpp"

#include <cmath>

#include "velda/core/cbc_search.hpp"
#include "velda/core/checked_search.hpp"
#include "velda/core/column_scaling.hpp"
#include "velda/core/improving_ray.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"
#include "velda/core/model_arithmetic/printed_point.hpp"

namespace velda::core {

std::string limit_text(const std::string& what) {
  return "it called the model unbounded, but no direction improves the objective without limit: " +
         what + " reached the solver's limit of 1e20, from which numbers are infinite to it";
}

namespace {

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
  if (check_printed_point(lp, answer.x, answer.objective).found()) return false;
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

}  // namespace

// CBC takes numbers from 1e20 on as infinite, and calls a model whose optimum lies there
// unbounded: without a direction that improves the objective without limit (improving_ray), the
// answer is the optimum found in larger units, or the error that says why the solver failed.
// With one, a search for any point that proves there is none makes the model infeasible; the
// point that holds, where there is one, is the certificate's to find.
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
  point_that_holds(lp, how, out);
}

}  // namespace velda::core
