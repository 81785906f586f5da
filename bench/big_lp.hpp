#pragma once
// The large LP two benches solve: n columns, each with a row of its own, so that the result
// holds n values. The big-result bench times the window around it; the point-check bench times
// the check of its point against the solve.
#include <chrono>

namespace bench {

inline constexpr const char* BIG_LP_MODEL =
    "int n = ...;\ndvar float+ x[1..n];\nminimize sum(i in 1..n) x[i];\n"
    "subject to {\n  forall(i in 1..n) x[i] >= 1;\n}";

inline double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace bench
