// Lexes and parses a generated 10,000-line model as a highlight pass does (target: 5 ms or
// less for a warm pass). The first pass of a fresh process, which also pays for the memory
// it touches first, is timed in fresh processes of this program beside the warm passes of
// this one.
//
//   bench_rir_parse [fresh processes]
//   bench_rir_parse --first-pass      (one pass in this process; prints its milliseconds)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "bench/generated_model.hpp"
#include "velda/core/velda_core.hpp"

namespace {

// CPU time of this thread, which a busy machine does not inflate as it does wall time.
double cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The first check of a large model just opened should come within a blink; the first pass
// pays for every page of tokens and tree it touches, which costs far more than the work
// on a virtual machine that traps each first touch.
constexpr double kFirstPassLimitMs = 50;

}  // namespace

int main(int argc, char** argv) {
  const std::string model = bench::generated_model(10000);
  if (argc > 1 && std::strcmp(argv[1], "--first-pass") == 0) {
    auto t0 = std::chrono::steady_clock::now();
    auto toks = velda::core::RIRLexer().tokenize(model);
    velda::core::RIRParser().parse(toks);
    std::printf("%.4f\n", ms_since(t0));
    return 0;
  }
  const int fresh = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

  std::vector<double> lex_ms, total_ms, cpu_total_ms;
  size_t tokens = 0;
  for (int run = 0; run < 30; ++run) {
    double c0 = cpu_ms();
    auto t0 = std::chrono::steady_clock::now();
    auto toks = velda::core::RIRLexer().tokenize(model);
    lex_ms.push_back(ms_since(t0));
    velda::core::RIRParser().parse(toks);
    total_ms.push_back(ms_since(t0));
    cpu_total_ms.push_back(cpu_ms() - c0);
    tokens = toks.size();
  }

  const std::string self = bench::own_executable();
  std::vector<double> first_ms;
  for (int run = 0; run < fresh; ++run) {
    bench::ProcessRun p = bench::run_process({self, "--first-pass"});
    if (p.ok) first_ms.push_back(std::atof(p.out.c_str()));
  }

  int line_count = static_cast<int>(std::count(model.begin(), model.end(), '\n'));
  std::printf("rir_parse: %d lines, %zu bytes, %zu tokens\n", line_count, model.size(), tokens);
  bench::print_spread("lex, warm (30 passes):", bench::spread(lex_ms), "ms");
  bench::print_spread("lex + parse, warm (30 passes):", bench::spread(total_ms), "ms");
  bench::print_spread("lex + parse, warm, thread CPU time:", bench::spread(cpu_total_ms), "ms");
  const bench::Spread first = bench::spread(first_ms);
  std::printf(
      "  first pass in a fresh process (%zu processes; the pass alone, not the start of\n"
      "  the process nor the making of the model text):\n",
      first_ms.size());
  bench::print_spread("lex + parse, first pass:", first, "ms");
  bench::target("rir_lex_parse_10000_lines", bench::spread(total_ms).median, 5, "ms");
  if (first_ms.empty())
    std::printf("TARGET rir_lex_parse_first_pass - %g ms FAIL (no fresh process ran)\n",
                kFirstPassLimitMs);
  else
    bench::target("rir_lex_parse_first_pass", first.median, kFirstPassLimitMs, "ms");
  return 0;
}
