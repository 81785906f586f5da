// corvane-solver on its own: its one framed message, a megabyte-sized result, and a child
// ended from outside, which leaves no whole message.
#include "runs/solver_process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "base/paths.hpp"
#include "tests/runs/market_split.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

// Writes the model and data into a temporary workspace and starts the built corvane-solver on them
// with the "scipy" argument.
class SolverProcessTest : public ::testing::Test {
 protected:
  corvane_test::TempWorkspace ws;
  std::string helper = std::string(CORVANE_BUILD_DIR) + "/corvane-solver";

  std::shared_ptr<SolverProcess> start(const std::string& model, const std::string& data) {
    base::write_file(ws.path("m.mod"), model);
    base::write_file(ws.path("d.dat"), data);
    return SolverProcess::start(helper, ws.path("m.mod"), ws.path("d.dat"), "scipy");
  }
  // Reads until the pipe ends or the deadline passes.
  static bool read_to_end(SolverProcess& p, int timeout_s = 120) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    // A true result from `read_available` is taken as the end of the pipe. It is polled every 5
    // ms.
    while (!p.read_available()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

TEST_F(SolverProcessTest, MegabyteResultArrivesWhole) {
  const char* model =
      "int n = ...;\ndvar float+ quantity_shipped[1..n];\nminimize sum(i in 1..n) "
      "quantity_shipped[i];\n"
      "subject to {\n  forall(i in 1..n) quantity_shipped[i] >= 1;\n}";
  // With n = 36000, every variable has a lower bound of 1. The optimum sets each to 1, giving an
  // objective of 36000, and the framed reply passes one megabyte.
  auto p = start(model, "n = 36000;");
  ASSERT_TRUE(read_to_end(*p));
  EXPECT_GT(p->buffered(), 1000000u);
  auto message = p->take_message();
  ASSERT_TRUE(message);
  EXPECT_EQ((*message)["kind"], "success");
  const Json& got = (*message)["payload"];
  EXPECT_EQ(got["status"], "optimal");
  EXPECT_EQ(got["objective_value"], 36000.0);
  ASSERT_EQ(got["solution"].size(), 36000u);
  long i = 0;
  // The loop expects the entries in index order, 1 through 36000, each valued 1.0.
  for (const auto& [name, value] : got["solution"].items()) {
    ++i;
    ASSERT_EQ(name, "quantity_shipped[" + std::to_string(i) + "]");
    ASSERT_EQ(value, 1.0) << name;
  }
  // Once the message is read, the child must be collected within 10 seconds.
  EXPECT_TRUE(p->wait(10));
}

TEST_F(SolverProcessTest, CoreFailureIsOneErrorMessageWithItsTrace) {
  // `undefined_thing` is never declared, so the core fails after the data is read and the child
  // sends a single error message.
  auto p = start("int n = ...;\nminimize n * undefined_thing;", "n = 1;");
  ASSERT_TRUE(read_to_end(*p));
  auto message = p->take_message();
  ASSERT_TRUE(message);
  EXPECT_EQ((*message)["kind"], "error");
  std::string payload = (*message)["payload"];
  // Everything before the first blank line ahead of the traceback is the message.
  auto blank = payload.find("\n\nTraceback (most recent call last):\n");
  ASSERT_NE(blank, std::string::npos) << payload;
  std::string text = payload.substr(0, blank);
  EXPECT_FALSE(text.empty());
  // the trace ends with the failure's kind and message and a line break
  std::string last = ": " + text + "\n";
  // Comparing the tail with ": " + text + "\n" checks that the trace ends with the kind, the
  // message and a single line break.
  EXPECT_EQ(payload.substr(payload.size() - last.size()), last);
  EXPECT_TRUE(p->wait(10));
}

TEST_F(SolverProcessTest, ChildEndedFromOutsideLeavesNoMessage) {
  // The market split instance must still be solving when it is killed, as `alive()` checks.
  auto p = start(runs_test::MARKET_SPLIT_MODEL, runs_test::market_split_data(5, 40, 3));
  EXPECT_TRUE(p->alive());
  p->kill();
  // The pipe still ends after the kill, and what it held is no whole message.
  ASSERT_TRUE(read_to_end(*p, 10));
  EXPECT_FALSE(p->take_message());
  EXPECT_TRUE(p->wait(10));
}

TEST_F(SolverProcessTest, WaitStatusIsKeptOnceCollected) {
  auto done = start("dvar float+ x;\nminimize x;\nsubject to {\n  x >= 1;\n}", "");
  ASSERT_TRUE(read_to_end(*done));
  EXPECT_TRUE(done->take_body());
  ASSERT_TRUE(done->wait(30));
  ASSERT_TRUE(done->wait_status());
  EXPECT_TRUE(WIFEXITED(*done->wait_status()));
  EXPECT_EQ(WEXITSTATUS(*done->wait_status()), 0);

  auto killed = start(runs_test::MARKET_SPLIT_MODEL, runs_test::market_split_data(5, 40, 3));
  // Before any wait the status is empty, even while the child runs.
  EXPECT_FALSE(killed->wait_status());
  killed->kill();
  ASSERT_TRUE(killed->wait(10));
  ASSERT_TRUE(killed->wait_status());
  EXPECT_TRUE(WIFSIGNALED(*killed->wait_status()));
  EXPECT_EQ(WTERMSIG(*killed->wait_status()), SIGKILL);
}

TEST_F(SolverProcessTest, ChildGetsThisEnvironmentWithHugePagesForItsHeap) {
  // A stand-in child that stays alive, so its environment can be read whatever the load.
  const std::string sleeper = ws.path("sleeper.sh");
  base::write_file(sleeper, "#!/bin/sh\nexec sleep 60\n");
  ASSERT_EQ(::chmod(sleeper.c_str(), 0755), 0);
  base::write_file(ws.path("m.mod"), runs_test::MARKET_SPLIT_MODEL);
  base::write_file(ws.path("d.dat"), runs_test::market_split_data(5, 40, 3));
  ::setenv("CORVANE_SOLVER_ENV_MARK", "kept", 1);
  auto p = SolverProcess::start(sleeper, ws.path("m.mod"), ws.path("d.dat"), "scipy");
  ::unsetenv("CORVANE_SOLVER_ENV_MARK");
  // Until the child has run its program, /proc shows the environment it was forked with.
  std::string bytes;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // environ is NUL-separated. It is reread every 20 ms until the mark appears or 30 seconds
    // pass.
    std::ifstream file("/proc/" + std::to_string(p->pid()) + "/environ");
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } while (bytes.find("CORVANE_SOLVER_ENV_MARK=kept") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline);
  std::set<std::string> env;
  // Splits the entries at each NUL; an entry with no trailing NUL runs to the end of the bytes.
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    env.insert(bytes.substr(at, end - at));
    at = end + 1;
  }
  // Ends the sleeper, which would otherwise run for 60 seconds.
  p->stop(1.0);
  EXPECT_TRUE(env.count("CORVANE_SOLVER_ENV_MARK=kept"));
  bool huge = false;
  for (const auto& e : env)
    if (e.rfind("GLIBC_TUNABLES=", 0) == 0) huge = e.find("glibc.malloc.hugetlb=1") != e.npos;
  EXPECT_TRUE(huge);
}

// Whether a process has ended: gone, or a zombie waiting for a parent that does not reap.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // An unreadable stat file means the process is gone.
  if (!std::getline(stat, line)) return true;
  // The state letter sits two characters after the last ')', because the command name inside the
  // parentheses may itself hold ')' or spaces.
  auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

TEST_F(SolverProcessTest, ChildHoldsOnlyItsPipeBesidesTheStandardStreams) {
  int stray = open("/dev/null", O_RDONLY);  // inheritable: must not reach the child all the same
  ASSERT_GE(stray, 0);
  auto p = start(runs_test::MARKET_SPLIT_MODEL, runs_test::market_split_data(5, 40, 3));
  // The stray descriptor was open while the child was made, which is what the check needs.
  close(stray);
  // Above the standard streams: the pipe as 3, and at most files that the child itself is
  // opening just now (its libraries, the model and the data), never one of ours.
  std::string dir = "/proc/" + std::to_string(p->pid()) + "/fd";
  std::map<int, std::string> open_fds;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      // Skips the "." and ".." entries.
      if (e->d_name[0] == '.') continue;
      char target[4096];
      // readlink writes no NUL, so only the n bytes returned are used.
      ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
      if (n > 0) open_fds[std::atoi(e->d_name)] = std::string(target, static_cast<size_t>(n));
    }
    closedir(d);
  }
  ASSERT_TRUE(open_fds.count(3));
  // /proc shows a pipe's link as "pipe:" followed by its inode.
  EXPECT_EQ(open_fds[3].rfind("pipe:", 0), 0u) << open_fds[3];
  for (const auto& [fd, target] : open_fds) {
    if (fd > 3) {
      // Every descriptor above 3 must name an absolute path, which rules out pipes, sockets and
      // the stray /dev/null.
      EXPECT_EQ(target.rfind('/', 0), 0u) << target;
      EXPECT_NE(target, "/dev/null");
    }
  }
  p->stop(1.0);
  EXPECT_FALSE(p->alive());
}

TEST_F(SolverProcessTest, ChildEndsWithItsParent) {
  base::write_file(ws.path("m.mod"), runs_test::MARKET_SPLIT_MODEL);
  base::write_file(ws.path("d.dat"), runs_test::market_split_data(5, 40, 3));
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    // A stand-in window: starts a long solve, says which child it made, and dies.
    auto p = SolverProcess::start(helper, ws.path("m.mod"), ws.path("d.dat"), "scipy");
    pid_t child = p->pid();
    // Sends the solver child's pid back through the pipe before exiting.
    if (write(report[1], &child, sizeof child) != sizeof child) _exit(2);
    _exit(0);
  }
  close(report[1]);
  pid_t child = 0;
  ASSERT_EQ(read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(report[0]);
  waitpid(parent, nullptr, 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ended(child) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(ended(child));
}

TEST_F(SolverProcessTest, MissingHelperFailsToStart) {
  // A helper path that does not exist makes `start` throw `base::Error` instead of returning a
  // process.
  EXPECT_THROW(SolverProcess::start(ws.path("no-such-helper"), "m", "d", "scipy"), base::Error);
}

}  // namespace
