// Builds a transport model with 1,000,000 constraint nonzeros and times parse +
// instantiate + load into CBC per nonzero (target: 1 µs or less); then writes the same
// model as MPS and times CBC's command-line program reading it, for the ratio.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <coin/Cbc_C_Interface.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "velda/core/cbc_backend.hpp"
#include "velda/core/model_loading.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

const char* kModel =
    "// Transport: plants supply markets at least cost.\n"
    "int P = ...;\n"
    "int M = ...;\n"
    "range Plants = 1..P;\n"
    "range Markets = 1..M;\n"
    "float supply[Plants] = ...;\n"
    "float demand[Markets] = ...;\n"
    "float cost[Plants][Markets] = ...;\n"
    "dvar float+ ship[Plants][Markets];\n"
    "minimize sum(p in Plants, m in Markets) cost[p][m] * ship[p][m];\n"
    "subject to {\n"
    "  forall(p in Plants) out: sum(m in Markets) ship[p][m] <= supply[p];\n"
    "  forall(m in Markets) in_: sum(p in Plants) ship[p][m] >= demand[m];\n"
    "}\n";

std::string generated_data(int plants, int markets) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> cost(1, 99);
  std::string d = "P = " + std::to_string(plants) + ";\nM = " + std::to_string(markets) + ";\n";
  d += "supply = [";
  for (int p = 0; p < plants; ++p) d += (p ? ", " : "") + std::to_string(3 * markets);
  d += "];\ndemand = [";
  for (int m = 0; m < markets; ++m) d += (m ? ", " : "") + std::to_string(plants);
  d += "];\ncost = [\n";
  for (int p = 0; p < plants; ++p) {
    d += "  [";
    for (int m = 0; m < markets; ++m) d += (m ? ", " : "") + std::to_string(cost(rng));
    d += p + 1 < plants ? "],\n" : "]\n";
  }
  return d + "];\n";
}

// CPU time of this thread, which a busy machine inflates less than wall time.
double cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double run_seconds(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0, 0);
  auto t0 = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds(t0, Clock::now()) : -1;
}

}  // namespace

int main() {
  const int plants = 500, markets = 1000;
  const std::string data = generated_data(plants, markets);

  // the data alone, lexed and parsed, to show where the time of the first step goes
  auto d0 = Clock::now();
  velda::core::RIRDataLexer lexer;
  auto tokens = lexer.tokenize(data);
  auto d1 = Clock::now();
  velda::core::RIRDataParser().parse(tokens, lexer);
  auto d2 = Clock::now();
  const size_t token_count = tokens.size();
  tokens = {};

  double c0 = cpu_seconds();
  auto t0 = Clock::now();
  auto inst = velda::core::load_instance(kModel, data);
  auto t1 = Clock::now();
  inst->build();
  auto t2 = Clock::now();
  velda::core::CbcModelPtr cbc = velda::core::cbc_load(inst->lp());
  auto t3 = Clock::now();
  double cpu = cpu_seconds() - c0;

  const auto& lp = inst->lp();
  const double nnz = static_cast<double>(lp.nonzeros());
  const double total = seconds(t0, t3);
  std::printf(
      "core_transport_load: %d plants x %d markets, %ld columns, %ld rows, %ld nonzeros, data %.1f "
      "MB\n",
      plants, markets, lp.ncols, lp.nrows(), lp.nonzeros(), data.size() / 1e6);
  std::printf("  parse model + data: %.3f s (data alone: lex %.3f s, parse %.3f s, %zu tokens)\n",
              seconds(t0, t1), seconds(d0, d1), seconds(d1, d2), token_count);
  std::printf("  instantiate:        %.3f s\n", seconds(t1, t2));
  std::printf("  load into CBC:      %.3f s\n", seconds(t2, t3));
  std::printf("  total:              %.3f s = %.3f us per nonzero (target 1 us)\n", total,
              total / nnz * 1e6);
  std::printf("  thread CPU time:    %.3f s = %.3f us per nonzero\n", cpu, cpu / nnz * 1e6);

  auto dir = std::filesystem::temp_directory_path() / "corvane_bench_transport";
  std::filesystem::create_directories(dir);
  std::string base = (dir / "transport").string();
  Cbc_writeMps(cbc.get(), base.c_str());
  std::string mps = base + ".mps";
  if (!std::filesystem::exists(mps)) mps += ".gz";  // written compressed when zlib is there
  if (!std::filesystem::exists(mps)) {
    std::printf("  MPS file not written; no ratio\n");
    return 0;
  }
  double cbc_read = run_seconds({"cbc", mps, "-quit"});
  double cbc_start = run_seconds({"cbc", "-quit"});
  if (cbc_read < 0) {
    std::printf("  the cbc program did not run; no ratio\n");
  } else {
    std::printf("  cbc program reading the MPS file (%.1f MB): %.3f s (start-up alone %.3f s)\n",
                std::filesystem::file_size(mps) / 1e6, cbc_read, cbc_start);
    std::printf("  ratio core / cbc reading MPS: %.2f (%.2f without cbc's start-up)\n",
                total / cbc_read, total / std::max(1e-9, cbc_read - cbc_start));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
