#pragma once
// The certificate's own branch and bound: every node's relaxation solved by CLP and closed only
// by a proof checked here (the bound of its multipliers, the ray that shows it empty, or in
// fractions where floating point leaves it unproved), so that what it decides holds whatever
// CLP's tolerances made of the model's numbers.
#include <vector>

#include "velda/core/instance.hpp"

namespace velda::core {

// Within this share of an objective's own magnitude, a bound meets it.
constexpr double kMeets = 1e-9;

// The budget of work in fractions, tableau entries updated, about a second at most: of the
// exact search (exact_search.hpp), and of the nodes settled in fractions here.
constexpr long kExactWork = 4'000'000;

// What a search whose every bound and infeasible node is proved here gives.
struct Verified {
  bool decided = false;       // every node was closed by a proof (or the first point found)
  std::vector<double> point;  // the best point found that holds; empty for none
  double objective = 0;
};

// A branch and bound over the integer columns of `lp`, each node's relaxation solved by CLP and
// closed only by a bound its multipliers prove (dual_bound), by a proof that it has no point
// (relaxation_infeasible), or by a point that holds meeting that bound. Starts from `incumbent`
// where it is not empty; with `first` it stops at the first point that holds.
Verified verified_search(const LinearModel& lp, const std::vector<double>& incumbent, bool first,
                         long& iterations);

}  // namespace velda::core
