#pragma once
// The solve of a model by CBC, as the core uses it: the pipeline of cbc_backend.cpp.
#include "velda/core/cbc_outcome.hpp"
#include "velda/core/instance.hpp"

namespace velda::core {

// Solves `lp`: the model is scaled into units near 1 (model_scaling), CBC's searches give an
// answer and its point, the certificate (certified) gives it the status its proof carries, and the
// answer is mapped back and checked on `lp`. An "optimal" or "feasible" outcome holds a point, as
// the result prints it, that meets every row and bound of `lp` (see first_breach); where the solver
// gives no such point, the outcome is an error naming the row or bound broken. A model with big
// coefficients is searched with them strengthened (row_strengthening). "optimal" is given only
// where the proof holds for `lp`: within the gap of the bound proved, and from a search that no
// big coefficient reached, or from the relaxation; a MIP's "infeasible" only where its
// relaxation or a search for any point confirms it. An "unbounded" outcome comes with an
// improving direction and a point that holds; where the solver's "unbounded" has none, because
// a value reached its limit of 1e20, the outcome is the optimum found in larger units or an
// error that says so.
CbcOutcome cbc_solve(const LinearModel& lp);

}  // namespace velda::core
