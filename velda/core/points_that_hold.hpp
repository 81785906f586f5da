#pragma once
// Points that hold for a model where CBC's own searches gave none: its integers fixed and the
// continuous columns solved again, near the relaxation's optimum, or by a search for any point.
#include <vector>

#include "velda/core/cbc_search.hpp"

namespace velda::core {

// The point of `lp` with its integers at `fixed` and its continuous columns solved for (with
// the model's objective), in `near`; false where that solve gives no point or its point breaks
// a row. `near` receives the work in any case.
bool point_with_integers_at(const LinearModel& lp, const std::vector<double>& fixed,
                            CbcOutcome& near);

// A point of `lp` that holds, known from CBC's checked answer `out` (`searched` is the model CBC
// searched): its own point; else near `broken`, the solver's values of the point that breaks the
// row its error names; else one found by a search beside CBC's. Where CBC called the model
// infeasible and nothing confirms it, `out` becomes the error that says so. False where no point
// is known; `known` receives the point and the work.
bool known_point(const LinearModel& lp, const LinearModel& searched, const Search& how,
                 const std::vector<double>& broken, CbcOutcome& out, CbcOutcome& known);

}  // namespace velda::core
