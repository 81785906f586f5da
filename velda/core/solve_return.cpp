// glibc's report of a failed assertion, taken over for the whole program: inside a guarded
// solve it returns to the solve's start (solve_return.hpp); elsewhere it prints glibc's message
// and aborts, as glibc's own does. This file includes no header that declares it.
#include "velda/core/solve_return.hpp"

#include <cstdio>
#include <cstdlib>

namespace velda::core {
thread_local sigjmp_buf* solve_return = nullptr;
}  // namespace velda::core

extern "C" [[noreturn, gnu::visibility("default")]] void __assert_fail(const char* assertion,
                                                                       const char* file,
                                                                       unsigned int line,
                                                                       const char* function) {
  if (sigjmp_buf* to = velda::core::solve_return) {
    velda::core::solve_return = nullptr;
    siglongjmp(*to, 1);
  }
  std::fprintf(stderr, "%s:%u: %s: Assertion `%s' failed.\n", file, line, function ? function : "?",
               assertion);
  std::abort();
}
