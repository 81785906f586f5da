// The exported programs on models in practitioners' units, each paired against the same model's
// program as the core of commit 80a8f3b wrote it (its exporter is built by
// `scripts/reference_solver.sh 80a8f3b FOLDER reference-export`): a knapsack of 24 items over 25
// rows of weights near a million (`edge25`, tests/core/units), kitchens of 200, a linear program
// of 22,500 columns, and a model with a coefficient of 1e15 beside 1 (`fixed_ints`), whose calls
// of HiGHS go to the SciPy program's helper. A figure is the whole process tree's wall time, from
// the start of Python to the end of the last process it started (`bench::run_program`). The legs
// take turns in each round, in an order that alternates; the ratio is this build's time over the
// reference's in the same round. This build's answers must be "optimal" at the optimum; the
// reference's are printed, not judged. Last, this build's `edge25` with TIME_LIMIT = 1, which
// must be "optimal" at 879 in every round.
//
//   bench_exported_units [rounds] [reference-export]
//
// (the exporter also from CORVANE_REFERENCE_EXPORTER.) Ends with one
// "TARGET exported_<case>_<program>_ratio <median ratio> <limit> ratio PASS|FAIL" line per case
// and program (1.3, and 1.2 for the linear program), and one
// "TARGET exported_edge25_time_limit_1_<program> <slowest round> 2 s PASS|FAIL" line per program.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/big_lp.hpp"
#include "bench/exported_programs.hpp"
#include "bench/figures.hpp"
#include "tests/core/oven_kitchens.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using bench::line_after;
using bench::write;

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a program printed "optimal" at `optimum`.
std::function<bool(const std::string&)> optimal_at(double optimum) {
  return [optimum](const std::string& out) {
    double objective = std::strtod(line_after(out, "objective: ").c_str(), nullptr);
    return line_after(out, "status: ") == "optimal" &&
           std::fabs(objective - optimum) <= 1e-9 * std::max(1.0, std::fabs(optimum));
  };
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string exporter = bench::reference_exporter(argc, argv, 2);
  char dir_template[] = "/tmp/bench_exported_units_XXXXXX";
  const char* made = mkdtemp(dir_template);
  if (!made) return 1;
  const std::string dir = made;
  const std::string units = std::string(CORVANE_SOURCE_DIR) + "/tests/core/units/";
  struct Case {
    std::string name, model, data;
    double optimum, limit;
  };
  const std::vector<Case> cases = {
      {"edge25", read(units + "edge25.mod"), read(units + "edge25.dat"), 879, 1.3},
      {"kitchens_200", core_test::OVEN_KITCHENS_MODEL, core_test::oven_kitchens_data(200),
       core_test::oven_kitchens_optimum(200), 1.3},
      {"lp_22500", bench::BIG_LP_MODEL, "n = 22500;\n", 22500, 1.2},
      {"past_1e12", read(units + "fixed_ints.mod"), read(units + "fixed_ints.dat"), -4, 1.3}};
  for (const auto& c : cases) {
    const std::string mod = write(dir + "/" + c.name + ".mod", c.model);
    const std::string dat = write(dir + "/" + c.name + ".dat", c.data);
    std::printf("%s: optimum %g\n", c.name.c_str(), c.optimum);
    for (const std::string solver : {"scipy", "gurobi"})
      bench::pair_model(dir, exporter, c.name, c.model, c.data, mod, dat, solver, rounds, c.limit,
                        optimal_at(c.optimum));
    std::remove(mod.c_str());
    std::remove(dat.c_str());
  }
  // edge25 within a second
  const Case& edge = cases.front();
  for (const std::string solver : {"scipy", "gurobi"}) {
    std::string program =
        velda::core::RIRCompiler().compile_model(edge.model, edge.data, solver).program;
    const std::string limit = "\nTIME_LIMIT = 600\n";
    program.replace(program.find(limit), limit.size(), "\nTIME_LIMIT = 1\n");
    const std::string limited = write(dir + "/edge25_limited_" + solver + ".py", program);
    std::vector<double> seconds;
    bool right = true;
    for (int r = 0; r < rounds; ++r) {
      bench::ProcessRun run = bench::run_program(solver, limited);
      seconds.push_back(run.seconds);
      const bool optimal = run.ok && optimal_at(edge.optimum)(run.out);
      right = right && optimal;
      if (!optimal)
        std::printf("  edge25, TIME_LIMIT = 1, %s, round %d: %s %s\n", solver.c_str(), r + 1,
                    line_after(run.out, "status: ").c_str(),
                    line_after(run.out, "objective: ").c_str());
    }
    bench::print_spread(("edge25, TIME_LIMIT = 1, " + solver + " (s)").c_str(),
                        bench::spread(seconds), "s");
    bench::print_answer_targets(
        {{"exported_edge25_time_limit_1_" + solver, bench::spread(seconds).max, right}}, 2);
    std::remove(limited.c_str());
  }
  rmdir(dir.c_str());
  return 0;
}
