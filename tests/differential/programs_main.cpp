// differential_programs: runs many random small models through both exported programs (the
// gurobipy one on the suite's stand-in of gurobipy), holds every answer to the exact reference,
// and prints a table of outcomes by kind for each program, then the wrong ones with their seeds.
//
//   differential_programs [OPTIONS] [FIRST_SEED] [COUNT] [JOBS]     (defaults: 1 500 2)
//
// OPTIONS, as differential_solve takes them: `--pad N` (N costless columns in no row in every
// model), `--pad-in-row N` (the same held by one row that always holds, which keeps a model past
// the exact search's size), `--max-exponent E` (big numbers up to 10^E only); `--only
// scipy|gurobi` runs one program.
//
// Exits 1 where any answer is wrong.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_test_util.hpp"
#include "program_differential.hpp"

int main(int argc, char** argv) {
  int arg = 1;
  const core_test::DrawOptions options = core_test::read_draw_options(argc, argv, arg);
  std::vector<std::string> solvers = core_test::kProgramSolvers;
  if (arg + 1 < argc && std::string(argv[arg]) == "--only") {
    solvers = {argv[arg + 1]};
    arg += 2;
  }
  argc -= arg - 1;
  argv += arg - 1;
  const std::uint64_t first = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  const std::uint64_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500;
  const size_t jobs = argc > 3 ? static_cast<size_t>(std::max(1, std::atoi(argv[3]))) : 2;
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t s = first; s < first + count; ++s) seeds.push_back(s);
  core_test::TempDir dir;
  long wrong = 0;
  for (const std::string& solver : solvers) {
    const std::vector<core_test::Judgement> judged =
        core_test::judge_programs(seeds, solver, dir.path(), jobs, options);
    core_test::OutcomeTable table;
    for (size_t i = 0; i < seeds.size(); ++i) table.add(seeds[i], judged[i]);
    std::printf("%s program:\n%s\n", solver.c_str(), table.text().c_str());
    std::fflush(stdout);
    wrong += table.wrong;
  }
  return wrong == 0 ? 0 : 1;
}
