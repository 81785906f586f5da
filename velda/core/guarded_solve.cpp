#include "velda/core/guarded_solve.hpp"

#include <coin/Cbc_C_Interface.h>

#include "velda/core/solve_return.hpp"

namespace velda::core {

bool guarded(const std::function<void()>& work) {
  jmp_buf back;
  volatile bool ok = false;
  if (setjmp(back) == 0) {
    solve_return = &back;
    try {
      work();
      ok = true;
    } catch (...) {
    }
  }
  solve_return = nullptr;
  return ok;
}

bool guarded_solve(CbcModelPtr& m) {
  Cbc_Model* cbc = m.get();
  const bool ok = guarded([cbc] { Cbc_solve(cbc); });
  // After a failed assertion the model's state is CBC's half-way one: it is not deleted.
  if (!ok) static_cast<void>(m.release());
  return ok;
}

}  // namespace velda::core
