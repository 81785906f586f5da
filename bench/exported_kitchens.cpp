// The exported programs on kitchens of three ovens behind a big-M of 1e10, a small model that a
// solver's integrality tolerance turns into a long search: each program, with its default
// TIME_LIMIT, for 12, 60 and 200 kitchens. A figure is the whole run of the program, from the
// start of Python to its exit, so it holds Python's start and SciPy's import (about 0.4 s here);
// it leaves out writing the program, which the window does once. The gurobipy program runs on
// the suite's stand-in of gurobipy, which solves with HiGHS, not on Gurobi. The two programs
// alternate in each round. Every answer is checked: "optimal", at the optimum known without a
// solver (each kitchen fires its cheapest oven), which the window's CBC solve also gives.
//
//   bench_exported_kitchens [rounds]
//
// Ends with one "TARGET exported_kitchens_<n>_<program> <slowest round> 10 s PASS|FAIL" line per
// size and program; a wrong answer in any round is a FAIL.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/exported_programs.hpp"
#include "bench/figures.hpp"
#include "tests/core/oven_kitchens.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using bench::line_after;
using bench::PYTHON;
using bench::STAND_IN;
using bench::write;

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  char dir_template[] = "/tmp/bench_exported_kitchens_XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return 1;
  const std::vector<std::string> programs = {"scipy", "gurobi"};
  std::vector<bench::AnswerTarget> targets;
  for (int n : {12, 60, 200}) {
    const std::string data = core_test::oven_kitchens_data(n);
    const double optimum = core_test::oven_kitchens_optimum(n);
    const std::string mod =
        write(std::string(dir) + "/kitchens.mod", core_test::OVEN_KITCHENS_MODEL);
    const std::string dat = write(std::string(dir) + "/kitchens.dat", data);
    auto window = velda::core::solve(mod, dat, "scipy");
    std::printf("%d kitchens: optimum %.1f; the window's CBC solve: %s %s\n", n, optimum,
                window["status"].get<std::string>().c_str(),
                window["objective_value"].dump().c_str());
    if (window["status"] != "optimal" ||
        std::fabs(window["objective_value"].get<double>() - optimum) > 1e-6 * optimum)
      std::printf("  the window's answer is not the optimum\n");
    std::vector<std::vector<double>> seconds(programs.size());
    std::vector<bool> right(programs.size(), true);
    std::vector<std::string> paths;
    for (const auto& p : programs) {
      std::string program =
          velda::core::RIRCompiler().compile_model(core_test::OVEN_KITCHENS_MODEL, data, p).program;
      paths.push_back(write(std::string(dir) + "/kitchens_" + p + ".py", program));
    }
    for (int r = 0; r < rounds; ++r)
      for (size_t k = 0; k < programs.size(); ++k) {
        size_t i = r % 2 == 0 ? k : programs.size() - 1 - k;
        std::vector<std::string> argv = {PYTHON, paths[i]};
        if (programs[i] == "gurobi")
          argv.insert(argv.begin(), {"/usr/bin/env", "PYTHONPATH=" + STAND_IN});
        bench::ProcessRun run = bench::run_process(argv);
        seconds[i].push_back(run.seconds);
        std::string status = line_after(run.out, "status: ");
        double objective = std::strtod(line_after(run.out, "objective: ").c_str(), nullptr);
        if (!run.ok || status != "optimal" || std::fabs(objective - optimum) > 1e-6 * optimum) {
          right[i] = false;
          std::printf("  %s, round %d: status %s, objective %s\n", programs[i].c_str(), r + 1,
                      status.c_str(), line_after(run.out, "objective: ").c_str());
        }
      }
    for (size_t i = 0; i < programs.size(); ++i) {
      std::string what = programs[i] + " program (s)";
      bench::print_spread(what.c_str(), bench::spread(seconds[i]), "s");
      targets.push_back({"exported_kitchens_" + std::to_string(n) + "_" + programs[i],
                         bench::spread(seconds[i]).max, right[i]});
    }
  }
  std::remove((std::string(dir) + "/kitchens.mod").c_str());
  std::remove((std::string(dir) + "/kitchens.dat").c_str());
  for (const auto& p : programs) std::remove((std::string(dir) + "/kitchens_" + p + ".py").c_str());
  rmdir(dir);
  bench::print_answer_targets(targets, 10);
  return 0;
}
