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
// written, 1e15 beside 1, in a helper, after HiGHS ran in the program.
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

// The processes whose parent is `pid`.
std::set<pid_t> children(pid_t pid) {
  std::set<pid_t> found;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream list(task.path() / "children");
    pid_t child;
    while (list >> child) found.insert(child);
  }
  return found;
}

// The process's command line, its arguments joined by NUL bytes.
std::string command_line(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits up to `seconds` for a process whose parent is `pid`: its process id, or -1.
pid_t first_child(pid_t pid, int seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < give_up) {
    const std::set<pid_t> found = children(pid);
    if (!found.empty()) return *found.begin();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Whether the process runs (a zombie, which only its parent's reaping removes, does not).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The market split of 4 rows and 34 columns, which keeps HiGHS busy for minutes, started in the
// `solver`'s program.
core_test::Started start_split(TempDir& dir, const std::string& solver) {
  const std::string path =
      dir.write("split_" + solver + ".py", compile(kSplitModel, split_data(4, 34), solver));
  return core_test::start_program(export_test::program_command(solver, path));
}

// Kills the program and expects none of the processes `below` running 2 s later, and nothing
// holding the program's output open: reading it reaches its end at once.
void expect_nothing_outlives(const core_test::Started& child, const std::set<pid_t>& below,
                             const std::string& solver) {
  ASSERT_EQ(kill(child.pid, SIGKILL), 0);
  int status = 0;
  waitpid(child.pid, &status, 0);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  for (pid_t p : below)
    EXPECT_FALSE(running(p)) << solver << ": process " << p << " outlived the program";
  pollfd ready = {child.fd, POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 1) << solver;
  fcntl(child.fd, F_SETFL, O_NONBLOCK);
  char byte;
  std::string rest;
  ssize_t n;
  while ((n = read(child.fd, &byte, 1)) > 0) rest += byte;
  EXPECT_EQ(n, 0) << solver << ": " << rest;
  close(child.fd);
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

// The links model's first calls of HiGHS run in the program's own process; the proof that
// follows sends its rows as written to a helper. That helper was forked before HiGHS ran in the
// program, so none is a Python of its own, which would import SciPy again. The program is marked
// where it sends a call to a helper after HiGHS ran in it, and where it starts a Python of its
// own.
TEST(ProgramHelper, AHelperWantedAfterHiGHSRanInTheProgramIsNoPythonOfItsOwn) {
  TempDir dir;
  std::string program = compile(kLinksModel, "", "scipy");
  const std::vector<std::pair<std::string, std::string>> marks = {
      {"def _in_helper(call, args, options):\n",
       "    if _highs_ran:\n        sys.stderr.write('mark: a call after HiGHS ran here\\n')\n"},
      {"def _isolated_helper():\n", "    sys.stderr.write('mark: a Python of its own\\n')\n"}};
  for (const auto& [at, mark] : marks) {
    const size_t place = program.find(at);
    ASSERT_NE(place, std::string::npos) << at;
    program.insert(place + at.size(), mark);
  }
  const core_test::ProgramRun run =
      core_test::run_program({kPython, dir.write("links.py", program)});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(read_output(run.output).status, "infeasible") << run.output;
  EXPECT_NE(run.output.find("mark: a call after HiGHS ran here"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("mark: a Python of its own"), std::string::npos) << run.output;
}

// Each program (the gurobipy one on the suite's stand-in, which has the same helper).
TEST(ProgramHelper, NoProcessOfAProgramKilledMidSolveOutlivesIt) {
  TempDir dir;
  for (const std::string solver : {"scipy", "gurobi"}) {
    const core_test::Started child = start_split(dir, solver);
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
    expect_nothing_outlives(child, below, solver);
  }
}

// Each program (the gurobipy one on the suite's stand-in, which has the same helper). The first
// helper is a fork of the program, and forks the helpers' server before HiGHS runs in either. A
// helper killed mid-solve is taken as an abort: the call is made again in a new helper, forked
// from the server (the same command line as the program's, not a Python of its own started
// afresh). Killed in turn, the program leaves none of its processes running.
TEST(ProgramHelper, AKilledHelperIsReplacedByAForkAndNothingOutlivesTheProgram) {
  TempDir dir;
  for (const std::string solver : {"scipy", "gurobi"}) {
    const core_test::Started child = start_split(dir, solver);
    ASSERT_GT(child.pid, 0);
    // mid-solve: the first helper runs HiGHS, and the server waits below it
    const pid_t helper = first_child(child.pid, 60);
    ASSERT_GT(helper, 0) << solver << ": no helper";
    const pid_t server = first_child(helper, 30);
    ASSERT_GT(server, 0) << solver << ": no server";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::set<pid_t> below = descendants(child.pid);
    below.insert(server);
    const std::string program = command_line(child.pid);
    ASSERT_EQ(kill(helper, SIGKILL), 0);
    const pid_t replacement = first_child(server, 30);
    ASSERT_GT(replacement, 0) << solver << ": the killed helper was not replaced";
    EXPECT_EQ(command_line(replacement), program) << solver;
    EXPECT_TRUE(running(child.pid)) << solver;
    below.insert(replacement);
    for (pid_t p : descendants(replacement)) below.insert(p);
    expect_nothing_outlives(child, below, solver);
  }
}

}  // namespace
