#pragma once
// The search of a model with big coefficients within the objective of a point that holds: the
// narrowed model brings its big coefficients down to what the rows' other columns reach, and
// CBC's search of it proves optima that a search of the model as written cannot.
#include <vector>

#include "velda/core/cbc_search.hpp"

namespace velda::core {

// `out`, CBC's checked answer for `lp` as it searched it (`searched`), given way to the search
// within the objective of a point that holds (known_point), where that search's point holds and
// is better or proves what `out` did not. Where CBC's own point broke a row or it called the
// model infeasible, a point that holds found here answers, with no bound.
void solve_within_objective(const LinearModel& lp, const LinearModel& searched, long nint,
                            const Search& how, const std::vector<double>& broken, CbcOutcome& out);

}  // namespace velda::core
