// Starting and closing the window many times, each in a process of its own as a user's close
// is, while the fake provider's listings answer slowly and while a Generate waits on it:
// every process must exit with status 0, without a signal or a core and without an error on
// its standard error, and a Generate closed half-way leaves nothing in the working folder's
// tmp/. A close while a failed Generate's message box waits for its answer ends the box first.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_provider.hpp"
#include "tests/support/window_fixture.hpp"

extern char** environ;

namespace {

constexpr int kRounds = 100;
constexpr int kSideBySide = 4;
constexpr auto kRoundLimit = std::chrono::seconds(120);

struct Round {
  int index = 0;
  std::string mode;
  std::string dir;
  std::vector<std::string> env;  // added to the test's environment
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
};

std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

// Starts close_round in `round.dir`, with its own configuration folder and its output there.
void start(Round& round) {
  const std::string program = std::string(CORVANE_BUILD_DIR) + "/close_round";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.emplace_back(*e);
  env.push_back("XDG_CONFIG_HOME=" + round.dir + "/config");
  for (const std::string& e : round.env) {
    const std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(env, [&](const std::string& have) { return have.rfind(name, 0) == 0; });
    env.push_back(e);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string prog = program, mode = round.mode;
  char* argv[] = {prog.data(), mode.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, round.dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string log = round.dir + "/output.txt";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int rc = ::posix_spawn(&round.pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(rc, 0) << "cannot start " << program;
  round.started = std::chrono::steady_clock::now();
}

// Waits for the round's process; a process that outlives the generous limit is killed and
// fails the round.
void finish(Round& round) {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(round.pid, &status, WNOHANG);
    if (r == round.pid) break;
    ASSERT_GE(r, 0) << "waitpid";
    if (std::chrono::steady_clock::now() - round.started > kRoundLimit) {
      ::kill(round.pid, SIGKILL);
      ::waitpid(round.pid, &status, 0);
      ADD_FAILURE() << "round " << round.index << " (" << round.mode << ") did not end";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string output = corvane_test::read_file(round.dir + "/output.txt");
  EXPECT_TRUE(WIFEXITED(status)) << "round " << round.index << " (" << round.mode
                                 << ") ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                 << (WIFSIGNALED(status) && WCOREDUMP(status) ? " with a core" : "")
                                 << "\n"
                                 << output;
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round.index << "\n" << output;
  }
  // Nothing ran into the destroyed window, nor failed in a callback.
  for (const char* error : {"Exception in Tk callback", "application has been destroyed"})
    EXPECT_EQ(output.find(error), std::string::npos)
        << "round " << round.index << " (" << round.mode << ")\n"
        << output;
  if (round.mode == "error-box") {
    EXPECT_NE(output.find("error box shown"), std::string::npos)
        << "round " << round.index << " closed before the box showed\n"
        << output;
  }
  if (round.mode == "generate") {
    EXPECT_TRUE(entries_of(round.dir + "/tmp").empty())
        << "round " << round.index << " left files in tmp/";
  }
}

// Runs `count` rounds, kSideBySide at a time, each in its own folder of `workspace`, as
// `prepare` (given the round with its index and folder) makes them; the finished rounds, in
// order.
std::vector<Round> run_rounds(corvane_test::TempWorkspace& workspace, int count,
                              const std::function<void(Round&)>& prepare) {
  std::vector<Round> running, finished;
  for (int i = 0; i < count || !running.empty();) {
    if (i < count && static_cast<int>(running.size()) < kSideBySide) {
      Round round;
      round.index = i;
      round.dir = workspace.path("round" + std::to_string(i));
      prepare(round);
      EXPECT_EQ(::mkdir(round.dir.c_str(), 0755), 0);
      start(round);
      if (::testing::Test::HasFatalFailure()) break;
      running.push_back(round);
      ++i;
      continue;
    }
    finish(running.front());
    finished.push_back(running.front());
    running.erase(running.begin());
  }
  return finished;
}

TEST(CloseRounds, EveryCloseEndsItsProcessCleanlyWhileWorkIsUnderWay) {
  corvane_test::TempWorkspace workspace;
  fake::FakeProvider provider;
  provider.set_openai_models({"gpt-a"});
  provider.set_ollama_models({"m1"});
  provider.set_gemini_models({{"gem-pro", true}});
  // Slower than any round lasts: every close meets listings (and a Generate) on their way.
  provider.set_delays_ms(30000, 30000);
  fake::FakeEnvironment env(provider);

  int generates = 0;
  for (const Round& round : run_rounds(workspace, kRounds, [](Round& round) {
         round.mode = round.index % 2 ? "generate" : "listing";
       }))
    generates += round.mode == "generate";
  EXPECT_EQ(generates, kRounds / 2);
  // The Generate rounds did reach the provider before their close.
  size_t chats = 0;
  for (const auto& r : provider.received()) chats += r.is_chat();
  EXPECT_GT(chats, 0u);
}

TEST(CloseRounds, ACloseWhileAFailedGeneratesBoxWaitsEndsTheBoxFirst) {
  corvane_test::TempWorkspace workspace;
  fake::FakeProvider provider;
  fake::FakeEnvironment env(provider);
  // Each round's Generate fails at once: nothing listens where its provider is looked for.
  constexpr int kBoxRounds = 12;
  const std::vector<Round> finished = run_rounds(workspace, kBoxRounds, [](Round& round) {
    round.mode = "error-box";
    round.env = {"OLLAMA_HOST=http://127.0.0.1:9"};
  });
  EXPECT_EQ(finished.size(), static_cast<size_t>(kBoxRounds));
}

}  // namespace
