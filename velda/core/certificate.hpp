#pragma once
// The fourth step of the solve, after the search (searched_answer): the searches' answer gets the
// status that its proof carries, checked here in arithmetic that the model's big numbers cannot
// fool.
//
//   "optimal"     a point that holds (first_breach) and a bound that meets its objective: for a
//                 linear program the bound of a dual solution, for an integer model the search's
//                 own bound where the search proved it (cbc_solve).
//   "infeasible"  for a linear program a dual ray whose bound shows that no point exists, or a
//                 second solve with a zero objective that finds none; for an integer model its
//                 relaxation proved infeasible so, or a search on a model that no big coefficient
//                 reaches.
//   "unbounded"   a point that holds and a direction that improves the objective without limit
//                 and that every row and bound allows (improving_ray).
//
// Without its proof, an answer becomes the honest one: "feasible" with a point that holds and
// no bound, "infeasible or unbounded", or an error that says what could not be confirmed.
#include <vector>

#include "velda/core/cbc_outcome.hpp"
#include "velda/core/search_model.hpp"

namespace velda::core {

// The fourth step: `out`, the searches' answer for the model of the second step, with the status
// its proof carries and the point it prints.
CbcOutcome certified(const SearchModel& m, CbcOutcome out);

}  // namespace velda::core
