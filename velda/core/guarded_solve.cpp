#include "velda/core/guarded_solve.hpp"

#include <coin/Cbc_C_Interface.h>
#include <signal.h>

#include "velda/core/solve_return.hpp"

namespace velda::core {

namespace {

// A fault inside the solver's libraries (CLP's presolve has read past its arrays on a model
// with numbers 1e18 apart) returns to the guarded solve's start as a failed assertion does.
void on_fault(int signal) {
  if (sigjmp_buf* to = solve_return) {
    solve_return = nullptr;
    siglongjmp(*to, 1);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

bool guarded(const std::function<void()>& work) {
  const int faults[] = {SIGSEGV, SIGBUS, SIGFPE};
  struct sigaction act {
  }, old[3];
  act.sa_handler = on_fault;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_NODEFER;
  for (int i = 0; i < 3; ++i) sigaction(faults[i], &act, &old[i]);
  sigjmp_buf back;
  volatile bool ok = false;
  if (sigsetjmp(back, 1) == 0) {
    solve_return = &back;
    try {
      work();
      ok = true;
    } catch (...) {
      // a solver that threw failed as one that failed a check: `ok` stays false
    }
  }
  solve_return = nullptr;
  for (int i = 0; i < 3; ++i) sigaction(faults[i], &old[i], nullptr);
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
