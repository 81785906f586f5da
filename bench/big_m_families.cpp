// Both exported programs and the window's solve on two big-M families as they grow: pumps with
// a boost (two big integers in one row, 1e10 and 3e10) and presses under a budget (a link of 1e9
// beside a budget row over the switches), at 10, 60 and 200 farms or workshops, each program
// with its default TIME_LIMIT. A program's figure is its whole run, from the start of Python to
// its exit (Python's start and SciPy's import take about 0.4 s of it); the gurobipy program runs
// on the suite's stand-in of gurobipy, which solves with HiGHS, not on Gurobi. The window's
// figure is velda::core::solve in this process, from the model file to its result. The three
// legs take turns in each round, in an order that alternates. Every answer is checked: "optimal",
// at the optimum known in closed form (bench/big_m_sizes.hpp).
//
//   bench_big_m_families [rounds]
//
// Ends with one "TARGET big_m_<family>_<n>_<leg> <slowest round> 10 s PASS|FAIL" line per
// family, size and leg; a wrong answer in any round is a FAIL.
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/big_m_sizes.hpp"
#include "bench/exported_programs.hpp"
#include "bench/figures.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using bench::line_after;
using bench::PYTHON;
using bench::STAND_IN;
using bench::write;

struct Answer {
  double seconds = 0;
  std::string status;
  double objective = NAN;
};

Answer run_program(const std::string& leg, const std::string& path) {
  std::vector<std::string> argv = {PYTHON, path};
  if (leg == "gurobi") argv.insert(argv.begin(), {"/usr/bin/env", "PYTHONPATH=" + STAND_IN});
  bench::ProcessRun run = bench::run_process(argv);
  Answer a{run.seconds, run.ok ? line_after(run.out, "status: ") : "failed", NAN};
  a.objective = std::strtod(line_after(run.out, "objective: ").c_str(), nullptr);
  return a;
}

Answer run_window(const std::string& mod) {
  auto start = std::chrono::steady_clock::now();
  nlohmann::ordered_json result;
  try {
    result = velda::core::solve(mod, "", "scipy");
  } catch (const std::exception& e) {
    std::printf("  the window's solve failed: %s\n", e.what());
    return {0, "failed", NAN};
  }
  Answer a;
  a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  a.status = result["status"].get<std::string>();
  if (result["objective_value"].is_number()) a.objective = result["objective_value"].get<double>();
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  char dir_template[] = "/tmp/bench_big_m_families_XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return 1;
  const std::vector<std::string> legs = {"scipy", "gurobi", "window"};
  std::vector<bench::AnswerTarget> targets;
  std::vector<std::string> files;
  for (const std::string family : {"pumps", "presses"})
    for (int n : {10, 60, 200}) {
      const bench::SizedCase c = family == "pumps" ? bench::pumps_case(n) : bench::presses_case(n);
      std::printf("%s, n = %d: optimum %.1f\n", family.c_str(), n, c.optimum);
      const std::string stem = std::string(dir) + "/" + family + std::to_string(n);
      const std::string mod = write(stem + ".mod", c.model);
      files.push_back(mod);
      std::vector<std::string> paths;
      for (const auto& leg : legs) {
        if (leg == "window") {
          paths.push_back(mod);
          continue;
        }
        paths.push_back(
            write(stem + "_" + leg + ".py",
                  velda::core::RIRCompiler().compile_model(c.model, std::nullopt, leg).program));
        files.push_back(paths.back());
      }
      std::vector<std::vector<double>> seconds(legs.size());
      std::vector<bool> right(legs.size(), true);
      for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < legs.size(); ++k) {
          size_t i = r % 2 == 0 ? k : legs.size() - 1 - k;
          Answer a = legs[i] == "window" ? run_window(paths[i]) : run_program(legs[i], paths[i]);
          seconds[i].push_back(a.seconds);
          if (a.status != "optimal" ||
              !(std::fabs(a.objective - c.optimum) <= 1e-9 * std::max(1.0, c.optimum))) {
            right[i] = false;
            std::printf("  %s, round %d: status %s, objective %.10g\n", legs[i].c_str(), r + 1,
                        a.status.c_str(), a.objective);
          }
        }
      for (size_t i = 0; i < legs.size(); ++i) {
        std::string what = legs[i] + (legs[i] == "window" ? "'s solve (s)" : " program (s)");
        bench::print_spread(what.c_str(), bench::spread(seconds[i]), "s");
        targets.push_back({"big_m_" + family + "_" + std::to_string(n) + "_" + legs[i],
                           bench::spread(seconds[i]).max, right[i]});
      }
    }
  for (const auto& f : files) std::remove(f.c_str());
  rmdir(dir);
  bench::print_answer_targets(targets, 10);
  return 0;
}
