// A process killed while it replaces a file leaves the file whole: the old bytes or the new
// ones, never a part; or, where it writes the file in place, a whole copy of the old bytes. The
// writer (tests/rounds/replace_file_main.cpp) replaces the file as the window saves a user's file
// and gets SIGKILL at random moments across its whole write. A kill between the temporary file's
// creation and the rename may leave that temporary beside the file, under the file's name, digits
// and ".tmp": it is never the file, and the stale-temporary cleanup knows it.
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

// Kills the writer at random moments across its whole write of `model.dat` in `workspace`
// (which has a second name, "other.dat", when `second_name`) and checks each time what the file
// holds. Gives how many kills left the old bytes in the file.
int kill_rounds(const corvane_test::TempWorkspace& workspace, bool second_name) {
  const std::string path = workspace.path("model.dat");
  const std::string old_bytes = repeated("old = [1, 2, 3];\n", 2 << 20);
  const std::string new_line = "new = [4, 5, 6, 7];\n";
  const std::size_t new_size = (3 << 20) + 5;
  const std::string new_bytes = repeated(new_line, new_size);
  auto write_old = [&] {
    corvane_test::write_file(path, old_bytes);
    if (second_name) {
      fs::remove(workspace.path("other.dat"));
      fs::create_hard_link(path, workspace.path("other.dat"));
    }
  };

  // How long a whole write takes on this machine now: the kills are spread over it.
  write_old();
  auto t0 = Clock::now();
  pid_t pid = start_writer(path, new_size, new_line);
  EXPECT_GT(pid, 0);
  if (pid <= 0) return 0;
  int status = wait_for(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
  EXPECT_EQ(corvane_test::read_file(path), new_bytes);

  std::mt19937 rng(53);
  std::uniform_int_distribution<long> delay(0, whole.count() * 5 / 4);
  int old_seen = 0, new_seen = 0, kept = 0, strays = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    write_old();
    pid = start_writer(path, new_size, new_line);
    EXPECT_GT(pid, 0);
    if (pid <= 0) return old_seen;
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(pid, SIGKILL);
    wait_for(pid);

    const std::string now = corvane_test::read_file(path);
    const bool is_old = now == old_bytes, is_new = now == new_bytes;
    old_seen += is_old;
    new_seen += is_new;
    bool old_kept = false;
    for (const std::string& name : names_in(workspace.dir())) {
      if (name == "model.dat" || name == "config" || name == "other.dat") continue;
      // A copy of the old bytes that a write in place keeps until the new ones are whole.
      if (name.rfind("model.dat.before-save-", 0) == 0) {
        EXPECT_EQ(corvane_test::read_file(workspace.path(name)), old_bytes) << name;
        old_kept = true;
        ++kept;
        fs::remove(workspace.path(name));
        continue;
      }
      // A temporary of the write, recognised by its name.
      EXPECT_EQ(name.rfind("model.dat.", 0), 0u) << name;
      EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
      ++strays;
    }
    EXPECT_TRUE(is_old || is_new || old_kept)
        << "the file holds " << now.size() << " bytes, neither whole, and no copy of the old";
    base::remove_stale_temporaries(path, 0);
    for (const std::string& name : names_in(workspace.dir()))
      EXPECT_TRUE(name == "model.dat" || name == "config" || name == "other.dat")
          << name << " left after the cleanup";
  }
  std::printf(
      "kills: %d left the old bytes, %d the new, %d a copy of the old, %d a temporary "
      "(write %.1f ms)\n",
      old_seen, new_seen, kept, strays, whole.count() / 1000.0);
  return old_seen;
}

TEST(ReplaceFileKill, AKillAtAnyMomentLeavesTheOldBytesOrTheNewOnesWhole) {
  corvane_test::TempWorkspace workspace;
  // The kills met the writer before and after its rename.
  EXPECT_GT(kill_rounds(workspace, false), 0);
}

// A file with a second name is written in place: a kill part-way may leave it holding neither
// text whole, but then a copy of its old bytes lies beside it, whole.
TEST(ReplaceFileKill, AKillOfAWriteInPlaceLeavesTheOldBytesWholeInTheFileOrInTheCopyBesideIt) {
  corvane_test::TempWorkspace workspace;
  kill_rounds(workspace, true);
  EXPECT_EQ(fs::hard_link_count(workspace.path("model.dat")), 2u);
}

}  // namespace
