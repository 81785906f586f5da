#pragma once
// CBC's libraries as Debian builds them keep their assertions, and a model whose numbers lie
// past what CBC's cut generators and presolve expect can fail one (CglProbing's `up>down`,
// ClpPackedMatrix's element count): that would end the whole solver process. A solve started
// here answers false instead, and the caller answers without the part that failed.
#include <functional>

#include "velda/core/cbc_load.hpp"

namespace velda::core {

// Runs `work`, a call into the solver's libraries. False where one of their assertions failed,
// it faulted (a segmentation fault, a bus error, an arithmetic trap) or it threw: whatever it
// worked on is then left as it is and never touched again.
bool guarded(const std::function<void()>& work);

// Runs Cbc_solve on `m`. False where an assertion in the solver's libraries failed (or the
// solve threw): the model is then left as it is, never touched again, and `m` is empty.
bool guarded_solve(CbcModelPtr& m);

}  // namespace velda::core
