#pragma once
// The last step of the solve: the certified answer, found in the units of the first step
// (model_scaling), mapped back to the model as written and checked there.
#include "velda/core/cbc_outcome.hpp"
#include "velda/core/model_scaling.hpp"

namespace velda::core {

// `out`, an answer to the model scaled by `s`, in the units of `lp`, the model as written. False
// where its point, printed as the result prints it, breaks `lp`.
bool answer_as_written(const LinearModel& lp, const Scaling& s, CbcOutcome& out);

}  // namespace velda::core
