#pragma once
// Helpers shared by the modelling-core tests.
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace core_test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string examples_dir() {
  return std::string(CORVANE_SOURCE_DIR) + "/examples";
}

inline const std::vector<std::string>& example_names() {
  static const std::vector<std::string> names = {"transport",  "diet",       "knapsack",
                                                 "facility",   "production", "assignment",
                                                 "scheduling", "network"};
  return names;
}

// Cuts `units` Tk units starting at Tk offset `index` out of UTF-8 `text` (a character
// outside the Basic Multilingual Plane is two units; half of one cuts nothing).
inline std::string tk_cut(const std::string& text, long index, long units) {
  std::vector<size_t> byte_at;  // byte offset of every Tk unit
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    byte_at.push_back(i);
    if (n == 4) byte_at.push_back(i);
    i += n;
  }
  byte_at.push_back(text.size());
  if (index < 0 || units < 0 || index + units >= static_cast<long>(byte_at.size()))
    return "<out of range>";
  size_t b = byte_at[index], e = byte_at[index + units];
  return text.substr(b, e - b);
}

// Length of UTF-8 text in Tk units.
inline long tk_length(std::string_view s) {
  long n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  return n;
}

}  // namespace core_test

#include <cstdlib>
#include <filesystem>

#include "velda/core/velda_core.hpp"

namespace core_test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "core_test_XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string write(const std::string& name, const std::string& text) const {
    std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Solves model and data texts through files, as the solver process does.
inline nlohmann::ordered_json solve_text(const std::string& model, const std::string& data,
                                         const std::string& solver = "scipy") {
  TempDir dir;
  return velda::core::solve(dir.write("m.mod", model), dir.write("d.dat", data), solver);
}

}  // namespace core_test

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace core_test {

struct ProgramRun {
  int exit_code = -1;
  bool timed_out = false;
  std::string output;  // standard output and standard error together
};

// A child process whose output is read from `fd`.
struct Started {
  pid_t pid = -1;
  int fd = -1;
};

// Reads the child's output until it closes it; a child still running after `seconds` is
// killed and reported as timed out. Reaps the child.
inline ProgramRun finish_program(Started child, int seconds = 60) {
  ProgramRun run;
  if (child.pid < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    pollfd p{child.fd, POLLIN, 0};
    int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      run.timed_out = true;
      kill(child.pid, SIGKILL);
      break;
    }
    ssize_t n = read(child.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buf, static_cast<size_t>(n));
  }
  close(child.fd);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exit_code = !run.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Starts a program with its arguments (no shell), its output going to a pipe.
inline Started start_program(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

// A deadline far beyond a normal run's second or two: only a hang reaches it, even in the
// sanitizer build on a loaded two-core machine.
constexpr int kHangSeconds = 120;

// Runs a program with its arguments (no shell) and collects what it prints.
inline ProgramRun run_program(const std::vector<std::string>& argv, int seconds = kHangSeconds) {
  return finish_program(start_program(argv), seconds);
}

// solve_text in a child process, so that a solve that never ends cannot stall the tests:
// the result, or a mapping whose "status" says "timed out" or "failed".
inline nlohmann::ordered_json solve_text_in_child(const std::string& model, const std::string& data,
                                                  int seconds) {
  int fds[2];
  if (pipe(fds) != 0) return {{"status", "failed"}};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string out;
    try {
      out = solve_text(model, data).dump();
    } catch (const std::exception& e) {
      out = nlohmann::ordered_json{{"status", "failed"}, {"message", e.what()}}.dump();
    }
    for (size_t done = 0; done < out.size();) {
      ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {{"status", "failed"}};
  }
  ProgramRun run = finish_program({pid, fds[0]}, seconds);
  if (run.timed_out) return {{"status", "timed out"}};
  auto r = nlohmann::ordered_json::parse(run.output, nullptr, false);
  return r.is_discarded() ? nlohmann::ordered_json{{"status", "failed"}} : r;
}

}  // namespace core_test
