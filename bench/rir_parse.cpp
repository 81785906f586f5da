// Lexes and parses a generated 10,000-line model, as a highlight pass does, and prints the
// time per pass (target: 5 ms or less, one display frame).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/generated_model.hpp"
#include "velda/core/velda_core.hpp"

namespace {

// CPU time of this thread, which a busy machine does not inflate as it does wall time.
double cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main() {
  const std::string model = bench::generated_model(10000);
  int line_count = static_cast<int>(std::count(model.begin(), model.end(), '\n'));
  std::vector<double> lex_ms, total_ms, cpu_total_ms;
  size_t tokens = 0;
  for (int run = 0; run < 30; ++run) {
    double c0 = cpu_ms();
    auto t0 = std::chrono::steady_clock::now();
    auto toks = velda::core::RIRLexer().tokenize(model);
    auto t1 = std::chrono::steady_clock::now();
    velda::core::RIRParser().parse(toks);
    auto t2 = std::chrono::steady_clock::now();
    cpu_total_ms.push_back(cpu_ms() - c0);
    tokens = toks.size();
    lex_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    total_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
  }
  std::sort(lex_ms.begin(), lex_ms.end());
  std::sort(total_ms.begin(), total_ms.end());
  std::sort(cpu_total_ms.begin(), cpu_total_ms.end());
  std::printf("rir_parse: %d lines, %zu bytes, %zu tokens\n", line_count, model.size(), tokens);
  std::printf("  lex:         median %.2f ms, best %.2f ms\n", lex_ms[lex_ms.size() / 2],
              lex_ms[0]);
  std::printf("  lex + parse: median %.2f ms, best %.2f ms (target 5 ms)\n",
              total_ms[total_ms.size() / 2], total_ms[0]);
  std::printf("  lex + parse, thread CPU time: median %.2f ms, best %.2f ms\n",
              cpu_total_ms[cpu_total_ms.size() / 2], cpu_total_ms[0]);
  return 0;
}
