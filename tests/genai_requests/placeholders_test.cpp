// Generate's reserved files across windows in one folder: a second window that starts while
// the first one's Generate waits leaves the first's placeholders alone, and still removes the
// empty pairs that a process ended half-way left long ago. The second window is a process of
// its own (close_round, which starts the window in the current folder and closes it).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/paths.hpp"
#include "tests/genai_requests/scripted_module.hpp"
#include "tests/support/window_fixture.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

class Placeholders : public corvane_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    settle();
    win()._on_select_genai_model("ollama", "m1");
  }
  // A file in tmp/ with `bytes`, last written `age` ago.
  void file(const std::string& name, const std::string& bytes, std::chrono::hours age) {
    const std::string path = workspace_->path("tmp/" + name);
    fs::create_directories(fs::path(path).parent_path());
    corvane_test::write_file(path, bytes);
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
  }
  bool in_tmp(const std::string& name) { return base::exists(workspace_->path("tmp/" + name)); }
  // Starts a second window in the working folder and waits until it has closed again; its
  // output goes to a file beside tmp/. The exit status, or -1.
  int second_window() {
    const std::string program = std::string(CORVANE_BUILD_DIR) + "/close_round";
    const std::string log = workspace_->path("second-window.txt");
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("listing"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  genai_test::ScriptedDefault fake;
};

TEST_F(Placeholders, ASecondWindowLeavesTheFirstsReservedPairAndRemovesOldOnes) {
  // Left by a Generate killed two days ago.
  const std::chrono::hours two_days(48);
  file("gen_velda_2026-01-01_10-00-00.mod", "", two_days);
  file("gen_velda_2026-01-01_10-00-00.dat", "", two_days);

  fake.module->progress_lines = {"waiting on the provider"};
  fake.module->hold = true;
  win()._run_genai_generate(PromptInput::from_text("Plan a diet"));
  const std::string id = *win()._current_output_session_id;
  ASSERT_TRUE(pump_until([&] {
    return win()._output_sessions[id].get<std::string>().find("waiting on the provider") !=
           std::string::npos;
  }));
  const std::string model = fake.module->last_model_path, data = fake.module->last_data_path;
  ASSERT_TRUE(base::exists(model));
  ASSERT_TRUE(base::exists(data));

  ASSERT_EQ(second_window(), 0) << corvane_test::read_file(workspace_->path("second-window.txt"));
  EXPECT_TRUE(base::exists(model)) << "the first window's reserved model file";
  EXPECT_TRUE(base::exists(data)) << "the first window's reserved data file";
  EXPECT_FALSE(in_tmp("gen_velda_2026-01-01_10-00-00.mod"));
  EXPECT_FALSE(in_tmp("gen_velda_2026-01-01_10-00-00.dat"));

  // The first window's Generate ends in the files it reserved.
  fake.module->release();
  ASSERT_TRUE(pump_until([&] { return !win()._active_operation; }, 20000));
  EXPECT_EQ(win().model_file, model);
  EXPECT_EQ(text_of(win().model_text), "model text\n");
}

}  // namespace
