// The check of the solver's point on the linear program of the big-result bench (200,000
// variables, one row each): what the check adds to the solve. Each round solves the model as the
// window does (cbc_solve, which checks its point) and, in the same round, times the check alone
// on the model and that point: the printed values of every column, then every row and bound.
// The rounds alternate which leg runs first. The figure is the check's time over the rest of
// the solve's time, paired by round; the target holds for the worst round. Left out: compiling the
// model and printing the result, which the check does not touch and which would make the share
// smaller.
//
//   bench_point_check [variables] [rounds]
//
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/big_lp.hpp"
#include "bench/figures.hpp"
#include "velda/core/cbc_backend.hpp"
#include "velda/core/model_loading.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using bench::seconds_since;
const char* const MODEL = bench::BIG_LP_MODEL;

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  auto inst = velda::core::load_instance(MODEL, "n = " + std::to_string(n) + ";");
  inst->build();
  const velda::core::LinearModel& lp = inst->lp();

  std::vector<double> point = velda::core::cbc_solve(lp).x;
  std::vector<double> solve_s, check_s, share;
  for (int r = 0; r < rounds; ++r) {
    auto solve_leg = [&] {
      auto t = Clock::now();
      velda::core::CbcOutcome out = velda::core::cbc_solve(lp);
      solve_s.push_back(seconds_since(t));
      if (out.status != "optimal" || out.x.size() != static_cast<size_t>(n)) {
        std::fprintf(stderr, "the solve gave another result: %s\n", out.status.c_str());
        std::exit(1);
      }
      point = std::move(out.x);
    };
    auto check_leg = [&] {
      auto t = Clock::now();
      std::vector<double> printed(point.size());
      for (long j = 0; j < lp.ncols; ++j) printed[j] = velda::core::printed_value(lp, j, point[j]);
      bool broken = velda::core::first_breach(lp, printed).found();
      check_s.push_back(seconds_since(t));
      if (broken) {
        std::fprintf(stderr, "the point breaks the model\n");
        std::exit(1);
      }
    };
    if (r % 2 == 0) {
      solve_leg();
      check_leg();
    } else {
      check_leg();
      solve_leg();
    }
    share.push_back(check_s.back() / (solve_s.back() - check_s.back()));
  }

  std::printf("%d variables, %ld nonzeros, %d rounds:\n", n, lp.nonzeros(), rounds);
  bench::print_spread("solve with its check (s)", bench::spread(solve_s), "s");
  bench::print_spread("the check alone (ms)", bench::spread(check_s), "ms", 1e3);
  bench::print_spread("check / rest of the solve (%)", bench::spread(share), "%", 100);
  std::string name = "point_check_" + std::to_string(n) + "_share_of_solve";
  bench::target(name.c_str(), bench::spread(share).max * 100, 5, "%");
  return 0;
}
