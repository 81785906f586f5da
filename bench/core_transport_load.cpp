// Compiles a transport model with 1,000,000 constraint nonzeros and loads it into CBC, as
// the solver process does before it solves: read the model and data files, parse them with
// the core's own parsers, instantiate, load. Each round runs that as a whole fresh process
// of this program and, paired with it on the same CPU, CBC's own program reading the same
// model as MPS. Targets: the compile process takes at most half the time of CBC's, and the
// compile path at most 1 us per nonzero.
//
//   bench_core_transport_load [rounds]
//   bench_core_transport_load --compile MODEL DATA   (one compile + load; prints its phases)
#include <sys/resource.h>

#include <coin/Cbc_C_Interface.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "velda/core/cbc_load.hpp"
#include "velda/core/data.hpp"
#include "velda/core/model_loading.hpp"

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

long minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// The child: one compile + load, as the solver process does it. Prints one line:
// nonzeros, then seconds and minor faults of reading, parsing, instantiating and loading.
int compile_once(const std::string& model_path, const std::string& data_path, bool write_mps,
                 const std::string& mps_base) {
  long f0 = minor_faults();
  auto t0 = Clock::now();
  std::string model_text = velda::core::read_text_file(model_path);
  std::optional<std::string> data_text = velda::core::read_text_file(data_path);
  long f1 = minor_faults();
  auto t1 = Clock::now();
  auto inst = velda::core::load_instance(model_text, data_text);
  long f2 = minor_faults();
  auto t2 = Clock::now();
  inst->build();
  long f3 = minor_faults();
  auto t3 = Clock::now();
  velda::core::CbcModelPtr cbc = velda::core::cbc_load(inst->lp());
  long f4 = minor_faults();
  auto t4 = Clock::now();
  const auto& lp = inst->lp();
  std::printf("%ld %ld %ld %.6f %ld %.6f %ld %.6f %ld %.6f %ld\n", lp.nonzeros(), lp.ncols,
              lp.nrows(), seconds(t0, t1), f1 - f0, seconds(t1, t2), f2 - f1, seconds(t2, t3),
              f3 - f2, seconds(t3, t4), f4 - f3);
  if (write_mps) Cbc_writeMps(cbc.get(), mps_base.c_str());
  std::fflush(stdout);
  // The process ends here as the solver process would go on to solve: the memory is not
  // handed back piece by piece.
  std::_Exit(0);
}

struct Phases {
  long nonzeros = 0, cols = 0, rows = 0;
  double sec[4] = {};
  long faults[4] = {};
};

bool read_phases(const std::string& out, Phases& p) {
  std::istringstream in(out);
  in >> p.nonzeros >> p.cols >> p.rows;
  for (int i = 0; i < 4; ++i) in >> p.sec[i] >> p.faults[i];
  return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::strcmp(argv[1], "--compile") == 0)
    return compile_once(argv[2], argv[3], argc > 4, argc > 4 ? argv[4] : "");
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const int plants = 500, markets = 1000;

  auto dir = std::filesystem::temp_directory_path() /
             ("corvane_bench_transport_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string model_path = (dir / "transport.mod").string();
  const std::string data_path = (dir / "transport.dat").string();
  const std::string mps_base = (dir / "transport").string();
  const std::string data = generated_data(plants, markets);
  base::write_file(model_path, kModel);
  base::write_file(data_path, data);

  const std::string self = bench::own_executable();
  const int cpu = bench::pin_to_current_cpu();
  // One compile that also writes the MPS file for CBC's program.
  bench::ProcessRun first =
      bench::run_process({self, "--compile", model_path, data_path, mps_base});
  std::string mps = mps_base + ".mps";
  if (!std::filesystem::exists(mps)) mps += ".gz";  // written compressed when zlib is there
  if (!first.ok || !std::filesystem::exists(mps)) {
    std::printf("core_transport_load: the compile process failed or wrote no MPS file\n");
    std::filesystem::remove_all(dir);
    return 1;
  }

  const double mps_mb = static_cast<double>(std::filesystem::file_size(mps)) / 1e6;

  // The real data parser of the compile path, in this process, for where the parse time goes.
  std::vector<double> data_alone;
  for (int r = 0; r < 5; ++r) {
    auto t0 = Clock::now();
    auto parsed = velda::core::parse_data_text(data);
    data_alone.push_back(seconds(t0, Clock::now()));
  }

  std::vector<double> ours, cbc_read, ratio, per_nnz, phase[4], touched[4], rss_ours, rss_cbc;
  std::vector<double> faults_ours, faults_cbc;
  Phases p;
  bool cbc_ran = true;
  for (int r = 0; r < rounds; ++r) {
    // Alternate which one goes first, so that neither always meets the other's leftovers.
    bench::ProcessRun a, b;
    if (r % 2 == 0) {
      a = bench::run_process({self, "--compile", model_path, data_path});
      b = bench::run_process({"cbc", mps, "-quit"}, false);
    } else {
      b = bench::run_process({"cbc", mps, "-quit"}, false);
      a = bench::run_process({self, "--compile", model_path, data_path});
    }
    if (!a.ok || !read_phases(a.out, p)) {
      std::printf("core_transport_load: a compile process failed\n");
      std::filesystem::remove_all(dir);
      return 1;
    }
    double compile = p.sec[0] + p.sec[1] + p.sec[2] + p.sec[3];
    ours.push_back(a.seconds);
    per_nnz.push_back(compile / static_cast<double>(p.nonzeros) * 1e6);
    for (int i = 0; i < 4; ++i) {
      phase[i].push_back(p.sec[i]);
      touched[i].push_back(static_cast<double>(p.faults[i]) * 4096 /
                           static_cast<double>(p.nonzeros));
    }
    rss_ours.push_back(static_cast<double>(a.max_rss_kb) * 1024 / static_cast<double>(p.nonzeros));
    faults_ours.push_back(static_cast<double>(a.minor_faults));
    if (!b.ok) {
      cbc_ran = false;
      continue;
    }
    cbc_read.push_back(b.seconds);
    ratio.push_back(a.seconds / b.seconds);
    rss_cbc.push_back(static_cast<double>(b.max_rss_kb) * 1024 / static_cast<double>(p.nonzeros));
    faults_cbc.push_back(static_cast<double>(b.minor_faults));
  }
  std::filesystem::remove_all(dir);

  std::printf(
      "core_transport_load: %d plants x %d markets, %ld columns, %ld rows, %ld nonzeros, data "
      "%.1f MB; %d paired rounds on CPU %d\n",
      plants, markets, p.cols, p.rows, p.nonzeros, static_cast<double>(data.size()) / 1e6, rounds,
      cpu);
  std::printf(" inside the compile process (phases as the solver process runs them):\n");
  const char* names[4] = {
      "read the two files:", "parse model + data:", "instantiate:", "load into CBC:"};
  for (int i = 0; i < 4; ++i) bench::print_spread(names[i], bench::spread(phase[i]), "s");
  std::printf(" fresh memory touched per nonzero (minor page faults x 4 KB):\n");
  for (int i = 0; i < 4; ++i) bench::print_spread(names[i], bench::spread(touched[i]), "bytes");
  bench::print_spread("data alone, the compile path's parser:", bench::spread(data_alone), "s");
  const bench::Spread us = bench::spread(per_nnz);
  bench::print_spread("compile + load per nonzero:", us, "us");
  std::printf(" whole processes, from spawn to exit:\n");
  bench::print_spread("compile + load process:", bench::spread(ours), "s");
  if (cbc_ran) {
    std::printf("  (cbc %s -quit: the MPS file is %.1f MB)\n",
                mps.substr(mps.rfind('/') + 1).c_str(), mps_mb);
    bench::print_spread("cbc program reading the MPS file:", bench::spread(cbc_read), "s");
    bench::print_spread("ratio compile / cbc, paired:", bench::spread(ratio), "");
    bench::print_spread("peak memory per nonzero, compile:", bench::spread(rss_ours), "bytes");
    bench::print_spread("peak memory per nonzero, cbc:", bench::spread(rss_cbc), "bytes");
    bench::print_spread("minor page faults, compile:", bench::spread(faults_ours), "");
    bench::print_spread("minor page faults, cbc:", bench::spread(faults_cbc), "");
  }
  std::printf(
      " left out: writing the data files and the MPS file (done once, before the rounds); the\n"
      " solve itself; process start-up is inside both whole-process figures.\n");
  if (cbc_ran)
    bench::target("compile_vs_cbc_ratio", bench::spread(ratio).median, 0.5, "ratio");
  else
    std::printf("TARGET compile_vs_cbc_ratio - 0.5 ratio FAIL (the cbc program did not run)\n");
  bench::target("compile_us_per_nonzero", us.median, 1, "us");
  return 0;
}
