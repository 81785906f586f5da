#pragma once
// What the solve does with CBC's "unbounded", which CBC also gives where a value of the optimum
// reaches its limit of 1e20: the model solved in larger units, the column that reached the
// limit, or a search for any point where an improving direction exists.
#include "velda/core/cbc_search.hpp"

namespace velda::core {

// Why the solver failed where a value of `what` ("the value of x") reached its limit of 1e20.
std::string limit_text(const std::string& what);

// `out`, CBC's "unbounded" for `lp`, answered where no direction improves the objective without
// limit (the optimum in larger units, or the error of the solver's limit, naming the column),
// or where none could be looked for; with a direction, "infeasible" where a search for any point
// proves there is none, else left for the certificate.
void confirm_unbounded(const LinearModel& lp, long nint, const Search& how, CbcOutcome& out);

}  // namespace velda::core
