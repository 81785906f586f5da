#pragma once
// A solver's point put as the result prints it: integers whole, a continuous value near a whole
// number tidied to it where the point still holds and the objective stays, and the first bound
// that the printed point breaks.
#include "velda/core/cbc_backend.hpp"

namespace velda::core {

// Puts the point of `out` as the result prints it, with its objective, and returns what that
// point breaks in `lp`.
PointBreach check_printed_point(const LinearModel& lp, CbcOutcome& out);

}  // namespace velda::core
