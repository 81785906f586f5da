// differential_solve: runs many random small models through the window's solve, each in a
// child process as the window runs it, holds every answer to the exact reference, and prints a
// table of outcomes by kind, then the wrong ones with their seeds.
//
//   differential_solve [OPTIONS] [FIRST_SEED] [COUNT] [JOBS]   (defaults: 1 5000 2)
//   differential_solve [OPTIONS] --show SEED       (the model of SEED and its exact answer)
//
// OPTIONS: `--pad N` adds N costless columns in no row to every model (61 puts each past the
// size limits of the searches kept for small models); `--pad-in-row N` the same held by one row
// that always holds; `--max-exponent E` draws big numbers up to 10^E only (4 to 18, default
// 18); `--family F` draws the models of family F: `mixed` (the default), or in practitioners'
// units, `racks` (bytes), `knapsacks` (cents), `covering` (nanoseconds) or `units` (any of the
// three by the seed).
//
// Exits 1 where any answer is wrong.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core_test_util.hpp"
#include "differential.hpp"

namespace {

// One line per model: seed, wrong (0 or 1), kind, detail, separated by tabs.
void run_share(const core_test::DrawOptions& options, std::uint64_t first, std::uint64_t count,
               int job, int jobs, const std::string& path) {
  std::ofstream out(path);
  for (std::uint64_t seed = first + job; seed < first + count; seed += jobs) {
    const core_test::SmallModel m = core_test::random_model(seed, options);
    const core_test::ExactAnswer ref = core_test::exact_answer(m);
    const auto r =
        core_test::solve_text_in_child(core_test::model_text(m), "", core_test::kHangSeconds);
    const core_test::Judgement j = core_test::judge_answer(m, ref, r);
    std::string detail = j.detail;
    for (char& c : detail)
      if (c == '\n' || c == '\t') c = ' ';
    out << seed << '\t' << j.wrong << '\t' << j.kind << '\t' << detail << '\n' << std::flush;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const core_test::DrawOptions options = core_test::read_draw_options(argc, argv, arg);
  argc -= arg - 1;
  argv += arg - 1;
  if (argc == 3 && std::string(argv[1]) == "--show") {
    const core_test::SmallModel m =
        core_test::random_model(std::strtoull(argv[2], nullptr, 10), options);
    const core_test::ExactAnswer ref = core_test::exact_answer(m);
    std::printf("%s// %s %s\n", core_test::model_text(m).c_str(), ref.status.c_str(),
                ref.optimum_text.c_str());
    return 0;
  }
  const std::uint64_t first = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  const std::uint64_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 5000;
  const int jobs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
  core_test::TempDir dir;
  std::vector<pid_t> workers;
  for (int job = 0; job < jobs; ++job) {
    const std::string path = dir.path() + "/share" + std::to_string(job);
    pid_t pid = fork();
    if (pid == 0) {
      run_share(options, first, count, job, jobs, path);
      _exit(0);
    }
    workers.push_back(pid);
  }
  for (pid_t pid : workers) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  core_test::OutcomeTable table;
  for (int job = 0; job < jobs; ++job) {
    std::ifstream in(dir.path() + "/share" + std::to_string(job));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string seed, wrong, kind, detail;
      std::getline(fields, seed, '\t');
      std::getline(fields, wrong, '\t');
      std::getline(fields, kind, '\t');
      std::getline(fields, detail);
      table.add(std::stoull(seed), {kind, wrong == "1", detail});
    }
  }
  std::printf("%s", table.text().c_str());
  return table.wrong == 0 && table.models == static_cast<long>(count) ? 0 : 1;
}
