// The exported programs on kitchens of three ovens behind a big-M of 1e10, a small model that a
// solver's integrality tolerance turns into a long search: each program, with its default
// TIME_LIMIT, for 12, 60 and 200 kitchens. A figure is the whole run of the program, from the
// start of Python to its exit, so it holds Python's start and SciPy's import (about 0.4 s here);
// it leaves out writing the program, which the window does once. The gurobipy program runs on
// the suite's stand-in of gurobipy, which solves with HiGHS, not on Gurobi. The two programs
// alternate in each round. Every answer is checked: "optimal", at the optimum known without a
// solver (each kitchen fires its cheapest oven), which the window's CBC solve also gives.
//
// Then each program paired against the same model's program as the core of commit 80a8f3b wrote
// it (before the programs decided small models in exact fractions; its exporter is built by
// `scripts/reference_solver.sh 80a8f3b FOLDER reference-export`): kitchens of 200 and 1000, a
// facility model of 30 facilities and 200 customers, and a knapsack of 24 items over 25 rows of
// weights near a million (bench/exported_cases.hpp). The legs take turns in each round, in an
// order that alternates; the ratio is this build's time over the reference's in the same round.
// This build's answers must be "optimal" at the optimum (the facility's as the window's CBC
// solve gives it); the reference's are printed, not judged. Last, this build's knapsack with
// TIME_LIMIT = 1.
//
//   bench_exported_kitchens [rounds] [reference-export]
//
// (the exporter also from CORVANE_REFERENCE_EXPORTER.) Ends with one
// "TARGET exported_kitchens_<n>_<program> <slowest round> 10 s PASS|FAIL" line per size and
// program, a wrong answer in any round being a FAIL; one "TARGET exported_<case>_<program>_ratio
// <median ratio> <limit> ratio PASS|FAIL" line per paired case and program (1.3 for the kitchens
// and the facility, 1.5 for the knapsack); and one "TARGET
// exported_knapsack_time_limit_1_<program> <slowest round> 2 s PASS|FAIL" line per program.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/exported_cases.hpp"
#include "bench/exported_programs.hpp"
#include "bench/figures.hpp"
#include "tests/core/oven_kitchens.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using bench::line_after;
using bench::PYTHON;
using bench::STAND_IN;
using bench::write;

// Whether a program printed "optimal" at `optimum`.
std::function<bool(const std::string&)> optimal_at(double optimum) {
  return [optimum](const std::string& out) {
    double objective = std::strtod(line_after(out, "objective: ").c_str(), nullptr);
    return line_after(out, "status: ") == "optimal" &&
           std::fabs(objective - optimum) <= 1e-9 * std::max(1.0, std::fabs(optimum));
  };
}

// The paired cases against the reference exporter's programs, and the knapsack under a time
// limit of a second.
void against_reference(const std::string& dir, const std::string& exporter, int rounds) {
  struct Case {
    std::string name, model, data;
    double optimum, limit;
  };
  const bench::Knapsack knapsack = bench::wide_knapsack();
  std::vector<Case> cases = {
      {"kitchens_200", core_test::OVEN_KITCHENS_MODEL, core_test::oven_kitchens_data(200),
       core_test::oven_kitchens_optimum(200), 1.3},
      {"kitchens_1000", core_test::OVEN_KITCHENS_MODEL, core_test::oven_kitchens_data(1000),
       core_test::oven_kitchens_optimum(1000), 1.3},
      {"facility_30x200", bench::FACILITY_MODEL, bench::facility_data(30, 200), NAN, 1.3},
      {"knapsack", bench::WIDE_KNAPSACK_MODEL, bench::wide_knapsack_data(knapsack),
       bench::wide_knapsack_optimum(knapsack), 1.5}};
  for (auto& c : cases) {
    const std::string mod = write(dir + "/" + c.name + ".mod", c.model);
    const std::string dat = write(dir + "/" + c.name + ".dat", c.data);
    if (std::isnan(c.optimum)) {
      auto window = velda::core::solve(mod, dat, "scipy");
      c.optimum =
          window["objective_value"].is_number() ? window["objective_value"].get<double>() : NAN;
      std::printf("%s: the window's CBC solve: %s %s\n", c.name.c_str(),
                  window["status"].get<std::string>().c_str(),
                  window["objective_value"].dump().c_str());
    } else {
      std::printf("%s: optimum %.1f\n", c.name.c_str(), c.optimum);
    }
    for (const std::string solver : {"scipy", "gurobi"}) {
      const std::string stem = dir + "/" + c.name + "_" + solver;
      bench::pair_model(dir, exporter, c.name, c.model, c.data, mod, dat, solver, rounds, c.limit,
                        optimal_at(c.optimum));
      if (c.name == "knapsack") {
        std::string program =
            velda::core::RIRCompiler().compile_model(c.model, c.data, solver).program;
        const std::string limit = "\nTIME_LIMIT = 600\n";
        program.replace(program.find(limit), limit.size(), "\nTIME_LIMIT = 1\n");
        const std::string limited = write(stem + "_limited.py", program);
        std::vector<double> seconds;
        bool right = true;
        for (int r = 0; r < rounds; ++r) {
          bench::ProcessRun run = bench::run_program(solver, limited);
          seconds.push_back(run.seconds);
          if (!run.ok || !optimal_at(c.optimum)(run.out)) {
            right = false;
            std::printf("  TIME_LIMIT = 1, round %d: %s %s\n", r + 1,
                        line_after(run.out, "status: ").c_str(),
                        line_after(run.out, "objective: ").c_str());
          }
        }
        bench::print_spread("TIME_LIMIT = 1 (s)", bench::spread(seconds), "s");
        bench::print_answer_targets(
            {{"exported_knapsack_time_limit_1_" + solver, bench::spread(seconds).max, right}}, 2);
        std::remove(limited.c_str());
      }
    }
    std::remove(mod.c_str());
    std::remove(dat.c_str());
  }
}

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
  bench::print_answer_targets(targets, 10);
  against_reference(dir, bench::reference_exporter(argc, argv, 2), rounds);
  rmdir(dir);
  return 0;
}
