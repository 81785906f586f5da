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
// Then the window's solve on 10,000 and 30,000 big-M links of the kitchen shape (three ovens a
// kitchen, `bake <= 1e10 * fire`), paired against the solve as it was before every answer was
// certified: that solve's corvane-solver, built from commit 80a8f3b by
// scripts/reference_solver.sh, and this build's, each started as the window starts it (the
// model and data files, the pipe on its standard output), timed from spawn to exit. The legs take
// turns in each round, in an order that alternates; the ratio is this build's time over the
// reference's in the same round. Both answers must be the optimum, known without a solver.
// Before the links, paired the same way: knapsacks of 25 and 55 rows of weights near 1e6 beside
// a continuous spare, the same with a slack s in 0..1 in place of the spare (tests/core/units:
// edge25, edge55, edge55b), and twelve kitchens (small models whose rows hold numbers far
// apart, where the solve's own checks cost most against the search), and the linear program of
// 200,000 variables of the big-result bench.
//
// Where CORVANE_REFERENCE_EXPORTER names the exporter that `scripts/reference_solver.sh 80a8f3b
// FOLDER reference-export` builds, each program leg is also paired against the same model's
// program as the core of 80a8f3b wrote it, the legs taking turns as above; the ratio is this
// build's time over the reference's.
//
//   bench_big_m_families [rounds] [reference corvane-solver] [links [size...] | small]
//
// (the reference also from CORVANE_REFERENCE_SOLVER; with "links", only the links are run, at
// the sizes that follow it where any do; with "small", only the small models.)
// Ends with one "TARGET big_m_<family>_<n>_<leg> <slowest round> 10 s PASS|FAIL" line per
// family, size and leg, a wrong answer in any round being a FAIL, one "TARGET
// knapsack_<rows>_rows_ratio", "TARGET edge25_ratio" and "TARGET kitchens_12_ratio" line (limit
// 1.3), "TARGET edge55_optimal_ratio" and "TARGET edge55b_optimal_ratio" (limit 3, every answer
// "optimal" at the optimum), one "TARGET
// big_lp_200000_ratio" line (limit 1.2), and one
// "TARGET big_m_links_<n>_ratio <median ratio> 1.1 ratio PASS|FAIL" line per size of links. The
// figures leave out the window's own work around the solve (its files, the message it reads).
// With the exporter, one "TARGET big_m_<family>_<n>_<program>_ratio <median ratio> 1.3 ratio
// PASS|FAIL" line per family, size and program leg.
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "bench/big_lp.hpp"
#include "bench/big_m_sizes.hpp"
#include "bench/exported_programs.hpp"
#include "bench/figures.hpp"
#include "runs/message_frame.hpp"
#include "tests/core/big_m_families.hpp"
#include "tests/core/oven_kitchens.hpp"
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

// One solve by the corvane-solver at `solver`, as the window starts it.
Answer run_solver(const std::string& solver, const std::string& mod, const std::string& dat) {
  bench::ProcessRun run =
      bench::run_process({solver, mod, dat, "scipy", "1", std::to_string(getpid())});
  Answer a{run.seconds, "failed", NAN};
  auto body = runs::frame_bounds(run.out);
  if (!run.ok || !body) return a;
  auto message = nlohmann::json::parse(run.out.substr(body->first, body->second), nullptr, false);
  if (message.is_discarded() || message.value("kind", "") != "success") return a;
  const auto& result = message["payload"];
  a.status = result.value("status", "");
  if (result["objective_value"].is_number()) a.objective = result["objective_value"].get<double>();
  return a;
}

// `model` with `data` solved by this build's corvane-solver and the reference's, `rounds` pairs
// in an order that alternates; every answer must be "optimal" at `optimum`. Ends with the
// median ratio's TARGET line, `name` against `limit`.
void paired_against_reference(const std::string& dir, const std::string& reference,
                              const std::string& name, const std::string& model,
                              const std::string& data, double optimum, double limit, int rounds) {
  const std::string mod = write(dir + "/" + name + ".mod", model);
  const std::string dat = write(dir + "/" + name + ".dat", data);
  const std::string own = bench::own_executable();
  const std::string solver = own.substr(0, own.rfind('/')) + "/corvane-solver";
  std::vector<double> seconds[2], ratios;
  bool right = true;
  for (int r = 0; r < rounds; ++r) {
    double round[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const int leg = r % 2 == 0 ? k : 1 - k;  // 0: this build, 1: the reference
      Answer a = run_solver(leg == 0 ? solver : reference, mod, dat);
      round[leg] = a.seconds;
      seconds[leg].push_back(a.seconds);
      if (a.status != "optimal" ||
          !(std::fabs(a.objective - optimum) <= 1e-9 * std::max(1.0, std::fabs(optimum)))) {
        right = false;
        std::printf("  %s, round %d: status %s, objective %.10g\n",
                    leg == 0 ? "this build" : "reference", r + 1, a.status.c_str(), a.objective);
      }
    }
    ratios.push_back(round[0] / round[1]);
  }
  bench::print_spread("this build's solve (s)", bench::spread(seconds[0]), "s");
  bench::print_spread("the reference's solve (s)", bench::spread(seconds[1]), "s");
  bench::print_spread("ratio", bench::spread(ratios), "");
  if (right)
    bench::target(name.c_str(), bench::spread(ratios).median, limit, "ratio");
  else
    std::printf("TARGET %s %.3f %g ratio FAIL\n", name.c_str(), bench::spread(ratios).median,
                limit);
  std::remove(mod.c_str());
  std::remove(dat.c_str());
}

// The optimum of `n` kitchens: each fires its cheapest oven and bakes its need at 2 a tray.
double kitchens_optimum(int n) {
  double optimum = 0;
  for (int k = 1; k <= n; ++k)
    optimum += std::min({core_test::oven_fire_cost(k, 0), core_test::oven_fire_cost(k, 1),
                         core_test::oven_fire_cost(k, 2)}) +
               2.0 * core_test::oven_kitchen_need(k);
  return optimum;
}

// The kitchens of `links` links against the reference solver; the median ratio's TARGET line.
void links_against_reference(const std::string& dir, const std::string& reference, int links,
                             int rounds) {
  const int n = (links + 2) / 3;
  std::printf("%d links (%d kitchens): optimum %.1f\n", 3 * n, n, kitchens_optimum(n));
  paired_against_reference(dir, reference, "big_m_links_" + std::to_string(links) + "_ratio",
                           core_test::OVEN_KITCHENS_MODEL, core_test::oven_kitchens_data(n),
                           kitchens_optimum(n), 1.1, rounds);
}

// Against the reference solver: small models whose rows hold numbers a million apart (the
// knapsacks of 25 and 55 rows of weights near 1e6, twelve kitchens behind 1e10) and the linear
// program of 200,000 variables (bench/big_lp.hpp).
void small_wide_models_against_reference(const std::string& dir, const std::string& reference,
                                         int rounds) {
  for (int items : {24, 54}) {
    const core_test::Knapsack k{items};
    const core_test::Sense sense{true};
    std::printf("a knapsack of %d rows: optimum %.1f\n", items + 1, -k.least_cost());
    paired_against_reference(dir, reference,
                             "knapsack_" + std::to_string(items + 1) + "_rows_ratio",
                             k.model(sense), "", -k.least_cost(), 1.3, rounds);
  }
  // knapsacks of weights near 1e6 beside a slack s in 0..1 (tests/core/units): the one of 25
  // rows at the reference's cost, those of 55 rows "optimal" (the ratio is shown, its limit
  // loose)
  const std::string units = std::string(CORVANE_SOURCE_DIR) + "/tests/core/units/";
  const struct {
    const char *name, *model, *data;
    double optimum, limit;
  } edges[] = {{"edge25_ratio", "edge25.mod", "edge25.dat", 879, 1.3},
               {"edge55_optimal_ratio", "edge55.mod", "edge55.dat", 2159, 3},
               {"edge55b_optimal_ratio", "edge55.mod", "edge55b.dat", 1927, 3}};
  for (const auto& e : edges) {
    std::printf("%s (%s): optimum %.1f\n", e.data, e.model, e.optimum);
    paired_against_reference(dir, reference, e.name, base::read_file(units + e.model),
                             base::read_file(units + e.data), e.optimum, e.limit, rounds);
  }
  std::printf("12 kitchens: optimum %.1f\n", kitchens_optimum(12));
  paired_against_reference(dir, reference, "kitchens_12_ratio", core_test::OVEN_KITCHENS_MODEL,
                           core_test::oven_kitchens_data(12), kitchens_optimum(12), 1.3, rounds);
  std::printf("the linear program of 200,000 variables: optimum 200000\n");
  paired_against_reference(dir, reference, "big_lp_200000_ratio", bench::BIG_LP_MODEL,
                           "n = 200000;", 200000, 1.2, rounds);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure shows as it is measured
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string reference = argc > 2 ? argv[2] : "";
  if (reference.empty() && std::getenv("CORVANE_REFERENCE_SOLVER"))
    reference = std::getenv("CORVANE_REFERENCE_SOLVER");
  const bool links_only = argc > 3 && std::string(argv[3]) == "links";
  const bool small_only = argc > 3 && std::string(argv[3]) == "small";
  std::vector<int> link_sizes;
  for (int i = 4; links_only && i < argc; ++i)
    link_sizes.push_back(std::max(1, std::atoi(argv[i])));
  if (link_sizes.empty()) link_sizes = {10000, 30000};
  char dir_template[] = "/tmp/bench_big_m_families_XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return 1;
  const std::vector<std::string> legs = {"scipy", "gurobi", "window"};
  std::vector<bench::AnswerTarget> targets;
  std::vector<std::string> files;
  for (const std::string family : {"pumps", "presses"})
    for (int n : {10, 60, 200}) {
      if (links_only || small_only) break;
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
      const std::string exporter = bench::reference_exporter(0, argv, 0);
      for (size_t i = 0; i < legs.size() && !exporter.empty(); ++i) {
        if (legs[i] == "window") continue;
        const std::string reference = bench::reference_program(
            exporter, mod, "", legs[i], stem + "_" + legs[i] + "_reference.py");
        const std::string name = "big_m_" + family + "_" + std::to_string(n) + "_" + legs[i];
        if (reference.empty()) {
          std::printf("TARGET %s_ratio 0 1.3 ratio FAIL\n", name.c_str());
          continue;
        }
        files.push_back(reference);
        const double optimum = c.optimum;
        bench::paired_against_reference(
            name, legs[i], paths[i], reference, rounds, 1.3, [optimum](const std::string& out) {
              double objective = std::strtod(line_after(out, "objective: ").c_str(), nullptr);
              return line_after(out, "status: ") == "optimal" &&
                     std::fabs(objective - optimum) <= 1e-9 * std::max(1.0, optimum);
            });
      }
      for (size_t i = 0; i < legs.size(); ++i) {
        std::string what = legs[i] + (legs[i] == "window" ? "'s solve (s)" : " program (s)");
        bench::print_spread(what.c_str(), bench::spread(seconds[i]), "s");
        targets.push_back({"big_m_" + family + "_" + std::to_string(n) + "_" + legs[i],
                           bench::spread(seconds[i]).max, right[i]});
      }
    }
  for (const auto& f : files) std::remove(f.c_str());
  if (reference.empty()) std::printf("no reference corvane-solver: the ratios fail\n");
  if (!links_only && !reference.empty())
    small_wide_models_against_reference(dir, reference, rounds);
  for (int links : link_sizes) {
    if (small_only) break;
    if (reference.empty()) {
      std::printf("TARGET big_m_links_%d_ratio 0 1.1 ratio FAIL\n", links);
      continue;
    }
    links_against_reference(dir, reference, links, rounds);
  }
  rmdir(dir);
  bench::print_answer_targets(targets, 10);
  return 0;
}
