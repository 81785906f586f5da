// The exported programs on market splits of 4 rows and 34 choices under TIME_LIMIT = 5, each
// paired against the same model's program as the core of commit 80a8f3b wrote it (its exporter is
// built by `scripts/reference_solver.sh 80a8f3b FOLDER reference-export`). No program proves these
// optima within five seconds: what counts is the point each leaves when the time runs out, and
// this build's must be no worse than the reference's in the same round. The legs take turns in
// each round, in an order that alternates.
//
//   bench_exported_market_split [rounds] [reference-export]
//
// (the exporter also from CORVANE_REFERENCE_EXPORTER.) Ends with one
// "TARGET exported_market_split_time_limit_5_<program>_worse <rounds worse> 0 rounds PASS|FAIL"
// line per program: the rounds, over every instance, where this build's objective is worse than
// the reference's by more than a millionth, or where it printed no point and the reference did.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/exported_programs.hpp"
#include "bench/figures.hpp"
#include "tests/runs/market_split.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using bench::line_after;
using bench::write;

// The program with its TIME_LIMIT at `seconds`.
std::string limited(std::string program, const std::string& seconds) {
  const std::string limit = "\nTIME_LIMIT = 600\n";
  const size_t at = program.find(limit);
  if (at != std::string::npos)
    program.replace(at, limit.size(), "\nTIME_LIMIT = " + seconds + "\n");
  return program;
}

// The objective a program printed with a point; infinity without one (the model is minimized).
double objective(const bench::ProcessRun& run) {
  const std::string status = line_after(run.out, "status: ");
  if (!run.ok || (status != "optimal" && status != "feasible")) return INFINITY;
  return std::strtod(line_after(run.out, "objective: ").c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string exporter = bench::reference_exporter(argc, argv, 2);
  char dir_template[] = "/tmp/bench_exported_market_split_XXXXXX";
  const char* made = mkdtemp(dir_template);
  if (!made) return 1;
  const std::string dir = made;
  const std::string mod = write(dir + "/market_split.mod", runs_test::MARKET_SPLIT_MODEL);
  for (const std::string solver : {"scipy", "gurobi"}) {
    long worse = 0;
    bool complete = !exporter.empty();
    for (const unsigned seed : {1u, 2u, 3u}) {
      const std::string data = runs_test::market_split_data(4, 34, seed);
      const std::string stem = dir + "/market_split_" + std::to_string(seed) + "_" + solver;
      const std::string dat = write(stem + ".dat", data);
      const std::string own = write(
          stem + ".py", limited(velda::core::RIRCompiler()
                                    .compile_model(runs_test::MARKET_SPLIT_MODEL, data, solver)
                                    .program,
                                "5"));
      const bench::ProcessRun exported =
          exporter.empty() ? bench::ProcessRun{} : bench::run_process({exporter, mod, dat, solver});
      if (!exported.ok || exported.out.empty()) {
        complete = false;
        std::remove(own.c_str());
        std::remove(dat.c_str());
        continue;
      }
      const std::string reference = write(stem + "_reference.py", limited(exported.out, "5"));
      for (int r = 0; r < rounds; ++r) {
        double value[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
          const int leg = r % 2 == 0 ? k : 1 - k;  // 0: this build, 1: the reference
          value[leg] = objective(bench::run_program(solver, leg == 0 ? own : reference));
        }
        const bool behind =
            value[0] > value[1] + 1e-6 * std::max(1.0, std::fabs(value[1])) || std::isnan(value[0]);
        worse += behind;
        std::printf("  market split seed %u, %s, round %d: this build %g, reference %g%s\n", seed,
                    solver.c_str(), r + 1, value[0], value[1], behind ? "  (worse)" : "");
      }
      std::remove(reference.c_str());
      std::remove(own.c_str());
      std::remove(dat.c_str());
    }
    const std::string name = "exported_market_split_time_limit_5_" + solver + "_worse";
    if (complete)
      bench::target(name.c_str(), static_cast<double>(worse), 0, "rounds");
    else
      std::printf("no program from the reference exporter: TARGET %s %ld 0 rounds FAIL\n",
                  name.c_str(), worse);
  }
  std::remove(mod.c_str());
  rmdir(dir.c_str());
  return 0;
}
