/*
 * Builds the file names of GenAI requests and reserves generated files on disk.
 * reserve_generated_pair claims the first free "gen_velda_" pair by creating both files empty and
 * exclusively; create_exclusive reports a name that is taken as false rather than as an error.
 * written_since compares a reserved file with the stat taken when it was made, and
 * stale_placeholders picks out old empty reservations. file_safe_timestamp, strip_ts_suffix and
 * revision_target derive names for applied revisions, probing numbered suffixes until one is free.
 */
#include "genai/request_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>

#include "base/error.hpp"
#include "base/paths.hpp"

namespace genai_area {

namespace {

// Creates `path` empty, failing when it exists; true when this call made it.
bool create_exclusive(const std::string& path, struct stat& made) {
  // O_CREAT|O_EXCL checks and creates in one step, so of two processes racing for a name only one
  // gets it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    // A taken name gives false, so the caller moves on to the next number; any other error is
    // thrown.
    if (errno == EEXIST) return false;
    throw base::IOError("cannot create '" + path + "': " + std::strerror(errno));
  }
  ::fstat(fd, &made);
  ::close(fd);
  return true;
}

}  // namespace

std::string file_safe_timestamp(const std::string& display_timestamp) {
  std::string out = display_timestamp;
  for (char& c : out) {
    if (c == ':') c = '-';
    if (c == ' ') c = '_';
  }
  return out;
}

GeneratedPair reserve_generated_pair(const std::string& folder, const std::string& safe_ts) {
  const std::string base = base::join(folder, "gen_velda_" + safe_ts);
  // The unnumbered stem is tried first, then _1, _2 and so on, with no upper bound.
  for (long n = 0;; ++n) {
    const std::string stem = n == 0 ? base : base + "_" + std::to_string(n);
    GeneratedPair pair{stem + ".mod", stem + ".dat"};
    if (base::exists(pair.model_path) || base::exists(pair.data_path)) continue;
    if (!create_exclusive(pair.model_path, pair.model_reserved)) continue;
    // If the data file cannot be claimed, the model file just made is removed, so no half pair
    // stays behind.
    if (!create_exclusive(pair.data_path, pair.data_reserved)) {
      ::unlink(pair.model_path.c_str());
      continue;
    }
    return pair;
  }
}

std::vector<std::string> stale_placeholders(const std::string& folder,
                                            std::chrono::system_clock::time_point now) {
  // Files modified at or after this time are younger than kPlaceholderHold and are kept.
  const std::time_t latest = std::chrono::system_clock::to_time_t(now - kPlaceholderHold);
  auto written = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size != 0;
  };
  std::vector<std::string> found;
  std::error_code unlisted;
  for (std::filesystem::directory_iterator it(folder, unlisted), end; !unlisted && it != end;
       it.increment(unlisted)) {
    const std::filesystem::path& path = it->path();
    if (path.filename().string().rfind("gen_velda_", 0) != 0) continue;
    struct stat st {};
    // lstat is used so symbolic links are judged as links; they are not regular files, so they are
    // skipped.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 ||
        st.st_mtim.tv_sec >= latest)
      continue;
    const std::string ext = path.extension().string();
    if (ext == ".mod" || ext == ".dat") {
      std::filesystem::path partner = path;
      // An empty file whose partner has content is skipped.
      if (written(partner.replace_extension(ext == ".mod" ? ".dat" : ".mod").string())) continue;
    }
    found.push_back(path.string());
  }
  return found;
}

bool written_since(const std::string& path, const struct stat& reserved) {
  struct stat now {};
  // A missing file counts as not written.
  if (::stat(path.c_str(), &now) != 0) return false;
  // Content, a different inode (the file was replaced) or a changed modification time all count as
  // written.
  return now.st_size != 0 || now.st_ino != reserved.st_ino ||
         now.st_mtim.tv_sec != reserved.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != reserved.st_mtim.tv_nsec;
}

std::string strip_ts_suffix(const std::string& name) {
  // The lazy first group keeps the shortest name before a date_time suffix. The time may use "-"
  // or "_", and a "_<n>" counter is optional, so "report_2024-05-06_07_08_09" also gives "report".
  static const std::regex suffix(
      R"(^(.*?)(?:_\d{4}-\d{2}-\d{2}_\d{2}(?:-|_)\d{2}(?:-|_)\d{2})(?:_\d+)?$)");
  std::smatch m;
  if (std::regex_match(name, m, suffix) && m[1].length() > 0) return m[1].str();
  return name;
}

std::string revision_target(const std::string& folder, const std::string& name,
                            const std::string& ts, const std::string& ext) {
  const std::string stem = base::join(folder, name + "_" + ts);
  std::string target = stem + ext;
  // If name_ts.mod is taken, name_ts_1.mod is tried, then name_ts_2.mod, until a free one is
  // found.
  for (long n = 1; base::exists(target); ++n) target = stem + "_" + std::to_string(n) + ext;
  return target;
}

}  // namespace genai_area
