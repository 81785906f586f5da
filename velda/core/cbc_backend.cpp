// The solve as one pipeline: each step takes the product of the one before as data, and none
// calls back into an earlier one.
//
//   fix          fixed_columns.cpp      the columns the model fixes, out  -> FixedColumns
//   scale        model_scaling.cpp      the model in units near 1          -> ScaledModel
//   strengthen   search_model.cpp       the model as CBC searches it       -> SearchModel
//   search       searched_answer.cpp    CBC's searches' answer and point   -> CbcOutcome
//   certify      certificate.cpp        the status that answer's proof carries
//   map back     answer_as_written.cpp  the answer on the model as written
//
// Below them: the solver's runs (cbc_search, lp_proofs, exact_search) and the model's own
// arithmetic (model_arithmetic/), which call no step.
#include "velda/core/cbc_backend.hpp"

#include <utility>

#include "velda/core/answer_as_written.hpp"
#include "velda/core/certificate.hpp"
#include "velda/core/fixed_columns.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"
#include "velda/core/model_arithmetic/row_ratios.hpp"
#include "velda/core/model_scaling.hpp"
#include "velda/core/search_model.hpp"
#include "velda/core/searched_answer.hpp"

namespace velda::core {
namespace {

// Strengthen, search and certify, on `lp` in the units it is searched in; `cut_row` as
// integer_row_far_apart judged the model as written.
CbcOutcome certified_answer(const LinearModel& lp, long cut_row) {
  const SearchModel model = strengthened(lp, cut_row);
  CbcOutcome answer = searched_answer(model);
  return certified(model, std::move(answer));
}

// The model is searched and certified in the units that bring its numbers near 1; the answer
// is mapped back and checked on the model as written. Where its point does not hold there, or
// the scaled model gave no answer, the model is searched as written.
CbcOutcome solve_in_units(const LinearModel& lp) {
  const ScaledModel scaled = model_in_units(lp);
  const long cut_row = integer_row_far_apart(lp);
  CbcOutcome out = certified_answer(scaled.lp(), cut_row);
  if (!scaled.scaling.empty()) {
    const bool holds = answer_as_written(lp, scaled.scaling, out);
    const bool answered = out.status != "error" && out.status != "infeasible or unbounded";
    if (!holds || !answered) out = certified_answer(lp, cut_row);
  }
  return out;
}

}  // namespace

// The columns the model fixes are set at their values first, and the model left is solved; a
// point of it that does not hold on the whole model (which exact arithmetic rules out) gives way
// to the whole model's solve.
CbcOutcome cbc_solve(const LinearModel& lp) {
  const FixedColumns fixed = fixed_columns(lp);
  CbcOutcome out = solve_in_units(fixed.any() ? fixed.left : lp);
  if (fixed.any()) {
    answer_with_fixed(lp, fixed, out);
    if (out.has_solution && first_breach(lp, out.x).found()) out = solve_in_units(lp);
  }
  out.x.resize(out.has_solution ? out.x.size() : 0);  // an unbounded model's point is not printed
  return out;
}

}  // namespace velda::core
