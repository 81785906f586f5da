#pragma once
// A search by CBC whose point is checked on the model as written. In units near 1 a point that
// breaks the model is not mended by searching again with a tighter integer tolerance: the
// answer is the error that names what it breaks, from which the search step looks for a point
// near it (points_that_hold).
#include <vector>

#include "velda/core/cbc_search.hpp"

namespace velda::core {

// CBC's answer with its point checked: CBC searches `searched`, which has the whole points of
// `lp`; points are checked on `lp`. `broken` receives the solver's values of the point
// checked: for the error that names a row, the point that breaks it.
CbcOutcome checked_search(const LinearModel& lp, const LinearModel& searched, long nint,
                          const Search& first, std::vector<double>* broken = nullptr);

}  // namespace velda::core
