// A process killed while it replaces a file leaves the file whole: the old bytes or the new
// ones, never a part. The writer (tests/rounds/replace_file_main.cpp) replaces the file as the
// window saves a user's file and gets SIGKILL at random moments across its whole write. A kill
// between the temporary file's creation and the rename may leave that temporary beside the
// file, under the file's name, digits and ".tmp": it is never the file, and the stale-temporary
// cleanup knows it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.hpp"
#include "tests/support/window_fixture.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string repeated(const std::string& line, std::size_t size) {
  std::string out;
  while (out.size() < size) out += line;
  out.resize(size);
  return out;
}

pid_t start_writer(const std::string& path, std::size_t size, const std::string& line) {
  const std::string program = std::string(CORVANE_BUILD_DIR) + "/replace_file";
  const std::string size_text = std::to_string(size);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()),
                             const_cast<char*>(size_text.c_str()), const_cast<char*>(line.c_str()),
                             nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out.push_back(entry.path().filename().string());
  return out;
}

TEST(ReplaceFileKill, AKillAtAnyMomentLeavesTheOldBytesOrTheNewOnesWhole) {
  corvane_test::TempWorkspace workspace;
  const std::string path = workspace.path("model.dat");
  const std::string old_bytes = repeated("old = [1, 2, 3];\n", 2 << 20);
  const std::string new_line = "new = [4, 5, 6, 7];\n";
  const std::size_t new_size = (3 << 20) + 5;
  const std::string new_bytes = repeated(new_line, new_size);

  // How long a whole write takes on this machine now: the kills are spread over it.
  corvane_test::write_file(path, old_bytes);
  auto t0 = Clock::now();
  pid_t pid = start_writer(path, new_size, new_line);
  ASSERT_GT(pid, 0);
  int status = wait_for(pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
  ASSERT_EQ(corvane_test::read_file(path), new_bytes);

  std::mt19937 rng(53);
  std::uniform_int_distribution<long> delay(0, whole.count() * 5 / 4);
  int old_seen = 0, new_seen = 0, strays = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    corvane_test::write_file(path, old_bytes);
    pid = start_writer(path, new_size, new_line);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(pid, SIGKILL);
    wait_for(pid);

    const std::string now = corvane_test::read_file(path);
    const bool is_old = now == old_bytes, is_new = now == new_bytes;
    ASSERT_TRUE(is_old || is_new) << "the file holds " << now.size() << " bytes, neither whole";
    old_seen += is_old;
    new_seen += is_new;
    for (const std::string& name : names_in(workspace.dir())) {
      if (name == "model.dat" || name == "config") continue;
      // A temporary of the write, recognised by its name.
      EXPECT_EQ(name.rfind("model.dat.", 0), 0u) << name;
      EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
      ++strays;
    }
    base::remove_stale_temporaries(path, 0);
    for (const std::string& name : names_in(workspace.dir()))
      EXPECT_TRUE(name == "model.dat" || name == "config") << name << " left after the cleanup";
  }
  // The kills met the writer before and after its rename.
  std::printf("kills: %d left the old bytes, %d the new, %d a temporary (write %.1f ms)\n",
              old_seen, new_seen, strays, whole.count() / 1000.0);
  EXPECT_GT(old_seen, 0);
}

}  // namespace
