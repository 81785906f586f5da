// The SciPy program's helper, the process that runs the calls of HiGHS past what HiGHS takes in
// the program's own process: it imports nothing from the folder the program runs in, and it ends
// with the program, also when the program is killed mid-solve.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core_test_util.hpp"
#include "exported_program.hpp"

using core_test::TempDir;
using export_test::compile;
using export_test::kPython;
using export_test::read_output;

namespace {

// A market split: binaries whose weighted sums are to meet targets, what each row misses
// minimized. A column bounded at 1e15 sends every call of HiGHS to the helper from the first;
// with `rows` of 4 and `columns` of 34, HiGHS searches for minutes.
const char* kSplitModel =
    "int m = ...; int n = ...; range R = 1..m; range J = 1..n;\n"
    "float a[R][J] = ...; float b[R] = ...;\n"
    "dvar boolean x[J]; dvar float+ over[R]; dvar float+ under[R]; dvar float z in 0..1e15;\n"
    "minimize sum(r in R) (over[r] + under[r]) + z;\n"
    "subject to {\n"
    "  forall(r in R) split: sum(j in J) a[r][j] * x[j] + under[r] - over[r] == b[r];\n"
    "}\n";

std::string split_data(int rows, int columns) {
  std::uint32_t seed = 4242;
  std::ostringstream a, b;
  a << "a = [";
  b << "b = [";
  for (int r = 0; r < rows; ++r) {
    long sum = 0;
    a << (r ? ", [" : "[");
    for (int j = 0; j < columns; ++j) {
      seed = seed * 1103515245u + 12345u;
      const int w = static_cast<int>((seed >> 8) % 100);
      sum += w;
      a << (j ? ", " : "") << w;
    }
    a << "]";
    b << (r ? ", " : "") << sum / 2;
  }
  return "m = " + std::to_string(rows) + "; n = " + std::to_string(columns) + ";\n" + a.str() +
         "];\n" + b.str() + "];\n";
}

// Links of a big-M that strengthening brings down, so HiGHS first runs in the program's own
// process, and an equation no whole point meets: the proof that follows solves the rows as
// written, 1e15 beside 1, in a helper started after HiGHS ran in the program.
const char* kLinksModel =
    "range I = 1..40;\n"
    "dvar float x[I] in 0..100; dvar boolean y[I];\n"
    "maximize sum(i in I) (x[i] - (20 + i) * y[i]);\n"
    "subject to {\n"
    "  forall(i in I) link: x[i] <= 1e15 * y[i];\n"
    "  half: sum(i in I) 2 * y[i] == 3;\n"
    "}\n";

// Every process below `pid`, by a walk of /proc.
std::set<pid_t> descendants(pid_t pid) {
  std::set<pid_t> found;
  std::vector<pid_t> waiting = {pid};
  while (!waiting.empty()) {
    const pid_t p = waiting.back();
    waiting.pop_back();
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
      std::ifstream children(task.path() / "children");
      pid_t child;
      while (children >> child)
        if (found.insert(child).second) waiting.push_back(child);
    }
  }
  return found;
}

// Whether the process runs (a zombie, which only its parent's reaping removes, does not).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(ProgramHelper, AFolderWithModulesOfTheStandardLibrarysNamesChangesNoAnswer) {
  TempDir dir;
  const std::string hostile = dir.path() + "/here";
  std::filesystem::create_directory(hostile);
  for (const std::string name : {"pickle", "random"})
    std::ofstream(hostile + "/" + name + ".py")
        << "print('status: hijacked by " << name << "')\nraise SystemExit(3)\n";
  struct Case {
    std::string name, model, data, status;
  };
  const std::vector<Case> cases = {{"split", kSplitModel, split_data(2, 12), "optimal"},
                                   {"links", kLinksModel, "", "infeasible"}};
  for (const auto& c : cases) {
    const std::string path = dir.write(c.name + ".py", compile(c.model, c.data, "scipy"));
    const export_test::Printed own = read_output(core_test::run_program({kPython, path}).output);
    EXPECT_EQ(own.status, c.status) << c.name;
    for (const bool isolated : {false, true}) {
      std::vector<std::string> argv = {"/usr/bin/env", "-C", hostile, kPython, path};
      if (isolated) argv.insert(argv.end() - 1, "-I");
      const core_test::ProgramRun run = core_test::run_program(argv);
      const std::string what = c.name + (isolated ? " under -I" : "");
      EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.output;
      EXPECT_EQ(run.output.find("hijacked"), std::string::npos) << what << "\n" << run.output;
      const export_test::Printed p = read_output(run.output);
      EXPECT_EQ(p.status, own.status) << what << "\n" << run.output;
      EXPECT_EQ(p.objective, own.objective) << what;
    }
  }
}

// Each program (the gurobipy one on the suite's stand-in, which has the same helper).
TEST(ProgramHelper, NoProcessOfAProgramKilledMidSolveOutlivesIt) {
  TempDir dir;
  for (const std::string solver : {"scipy", "gurobi"}) {
    const std::string path =
        dir.write("split_" + solver + ".py", compile(kSplitModel, split_data(4, 34), solver));
    const core_test::Started child =
        core_test::start_program(export_test::program_command(solver, path));
    ASSERT_GT(child.pid, 0);
    // mid-solve: the helper is running, and HiGHS in it
    std::set<pid_t> below;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      below = descendants(child.pid);
      if (!below.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(below.empty()) << solver << ": no helper";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (pid_t p : descendants(child.pid)) below.insert(p);
    ASSERT_EQ(kill(child.pid, SIGKILL), 0);
    int status = 0;
    waitpid(child.pid, &status, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (pid_t p : below)
      EXPECT_FALSE(running(p)) << solver << ": process " << p << " outlived the program";
    // nothing holds the program's output open: it has ended
    pollfd ready = {child.fd, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 0), 1) << solver;
    fcntl(child.fd, F_SETFL, O_NONBLOCK);
    char byte;
    std::string rest;
    ssize_t n;
    while ((n = read(child.fd, &byte, 1)) > 0) rest += byte;
    EXPECT_EQ(n, 0) << solver << ": " << rest;
    close(child.fd);
  }
}

}  // namespace
