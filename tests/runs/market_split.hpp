#pragma once
// Market-split models: m rows of random weights over n yes/no choices, each row to be split
// in half as closely as possible. Small ones solve in a moment; with 5 rows and 40 choices
// branch and bound runs for many minutes.
#include <cstdint>
#include <string>

namespace runs_test {

inline const char* MARKET_SPLIT_MODEL =
    R"(// Split every row of weights in half as closely as possible.
int m = ...;
int n = ...;
float a[1..m][1..n] = ...;
float b[1..m] = ...;
dvar boolean x[1..n];
dvar float+ over[1..m];
dvar float+ under[1..m];
minimize sum(i in 1..m) (over[i] + under[i]);
subject to {
  forall(i in 1..m)
    row: sum(j in 1..n) a[i][j] * x[j] + under[i] - over[i] == b[i];
}
)";

// The data of one instance; the same seed gives the same instance.
inline std::string market_split_data(int m, int n, uint32_t seed) {
  uint64_t s = seed;
  auto next = [&] {
    s = (s * 1103515245u + 12345u) % 2147483648u;
    return static_cast<long>(s % 100);
  };
  std::string a = "a = [", b = "b = [";
  for (int i = 0; i < m; ++i) {
    long total = 0;
    a += i ? ", [" : "[";
    for (int j = 0; j < n; ++j) {
      long w = next();
      total += w;
      a += (j ? ", " : "") + std::to_string(w);
    }
    a += "]";
    b += (i ? ", " : "") + std::to_string(total / 2);
  }
  return "m = " + std::to_string(m) + ";\nn = " + std::to_string(n) + ";\n" + a + "];\n" + b +
         "];\n";
}

}  // namespace runs_test
