#pragma once
// Where a failed assertion, or a fault in the solver's libraries, returns to while a guarded
// solve runs (guarded_solve.hpp).
#include <setjmp.h>

namespace velda::core {

// The guarded solve in progress on this thread; null outside one.
extern thread_local sigjmp_buf* solve_return;

}  // namespace velda::core
