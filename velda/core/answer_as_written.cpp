// The answer mapped back to the model as written (see answer_as_written.hpp).
#include "velda/core/answer_as_written.hpp"

#include <cmath>

#include "velda/core/model_arithmetic/point_check.hpp"

namespace velda::core {

bool answer_as_written(const LinearModel& lp, const Scaling& s, CbcOutcome& out) {
  if (out.x.empty()) return true;
  // A column's value in the model as written is its scaled value times its unit, exactly.
  for (size_t j = 0; j < out.x.size() && j < s.col.size(); ++j)
    out.x[j] = std::ldexp(out.x[j], s.col[j]);
  if (first_breach(lp, out.x).found()) {  // else as the result prints it
    for (long j = 0; j < lp.ncols; ++j) out.x[j] = printed_value(lp, j, out.x[j]);
    if (first_breach(lp, out.x).found()) return false;
  }
  if (out.has_solution) out.objective = objective_at(lp, out.x);
  return true;
}

}  // namespace velda::core
