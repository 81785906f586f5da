#pragma once
// The bound behind an integer model's point: CBC's, where its search proved it and no big
// coefficient reached that search, else the optimum of the relaxation where it meets the point.
#include "velda/core/cbc_search.hpp"

namespace velda::core {

// `out`, CBC's answer with a point for `lp` (searched as `searched`), kept "optimal" only with a
// bound that meets its objective; where nothing gives one, "feasible", with CBC's bound after a
// search no big coefficient reached, and with none after one it reached (big_row), where CBC's
// bound fell short of its own point, or where its cuts came from `cut_row` (a row of integer
// columns whose coefficients lie far apart, -1 for none), and a search without cuts did not
// prove the bound.
void confirm_optimum(const LinearModel& lp, const LinearModel& searched, long cut_row,
                     CbcOutcome& out);

}  // namespace velda::core
