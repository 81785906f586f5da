#pragma once
// The third step of the solve: CBC's searches give an answer and its point, for the certificate
// to give it the status its proof carries. Besides CBC's own search, checked on the model
// (checked_search), this holds what a search with big coefficients needs: the search within the
// objective of a point that holds (narrowed_search), an integer model's bound (confirm_optimum)
// and the answer to an "unbounded" that reached the solver's limit of 1e20 (confirm_unbounded).
#include "velda/core/cbc_outcome.hpp"
#include "velda/core/search_model.hpp"

namespace velda::core {

// The third step: the searches' answer for the model of the second step.
CbcOutcome searched_answer(const SearchModel& m);

}  // namespace velda::core
