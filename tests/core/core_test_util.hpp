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

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace core_test {

struct ProgramRun {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Runs a program with its arguments (no shell) and collects what it prints.
inline ProgramRun run_program(const std::vector<std::string>& argv) {
  ProgramRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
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
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) run.output.append(buf, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(fds[0]);
  return run;
}

}  // namespace core_test
