#pragma once
// A search by CBC whose point is checked on the model as written, and searched again carefully
// where that point breaks it or a big-M row may have caused an "infeasible".
#include <vector>

#include "velda/core/cbc_search.hpp"

namespace velda::core {

// CBC's answer with its point checked: CBC searches `searched`, which has the whole points of
// `lp`; points are checked on `lp`. `broken` receives the solver's values of the last point
// checked: for the error that names a row, the point that breaks it. Without
// `search_infeasible_again`, an "infeasible" is left as CBC gave it, for a caller that confirms
// it or finds a point by its own means.
CbcOutcome checked_search(const LinearModel& lp, const LinearModel& searched, long nint,
                          const Search& first, std::vector<double>* broken = nullptr,
                          bool search_infeasible_again = true);

}  // namespace velda::core
