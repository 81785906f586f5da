/*
 * Finds the folder of the running executable through the /proc/self/exe link and, from it, the
 * data folder shipped beside it. program_data_dir tries the installed layout first, then the build
 * tree's, and program_data_path joins a relative name onto whichever exists.
 */
#include "base/program_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "base/error.hpp"
#include "base/paths.hpp"

namespace base {

namespace {

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string executable_dir() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) throw Error("IOError", "/proc/self/exe: cannot read the program's own path");
  std::string exe(buf.data(), static_cast<size_t>(n));
  auto slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/usr/bin/app" gives "/usr/bin"; "/app" gives "/", not an empty string.
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::optional<std::string> program_data_dir() {
  std::string here;
  try {
    here = executable_dir();
  } catch (const Error&) {
    return std::nullopt;
  }
  for (const std::string& candidate : {join(here, "../share/corvane"), join(here, "share/corvane")})
    if (is_dir(candidate)) return std::filesystem::path(candidate).lexically_normal().string();
  return std::nullopt;
}

std::optional<std::string> program_data_path(const std::string& relative) {
  auto dir = program_data_dir();
  if (!dir) return std::nullopt;
  return join(*dir, relative);
}

}  // namespace base
