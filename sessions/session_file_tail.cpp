/*
 * Reads the last bytes of the session file and picks single top-level members out of them by the
 * writer's fixed line layout, so these values are known without parsing the whole history.
 * read_file_tail supplies the bytes, and member_in_tail finds one key's line in them and parses
 * its value.
 */
#include "sessions/session_file_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error.hpp"

namespace sessions {

std::optional<base::Json> member_in_tail(std::string_view tail, std::string_view key) {
  const std::string lead = "\n  \"" + std::string(key) + "\": ";
  // rfind takes the last occurrence, as the whole-file reader does with a repeated key.
  const std::size_t at = tail.rfind(lead);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t from = at + lead.size();
  const std::size_t end = tail.find('\n', from);
  if (end == std::string_view::npos) return std::nullopt;  // the line runs past the tail
  std::string_view value = tail.substr(from, end - from);
  // Drops the comma before the next member, so the line "\"m.vl\"," parses as the text "m.vl".
  if (!value.empty() && value.back() == ',') value.remove_suffix(1);
  try {
    return base::parse_json_whole(value);
  } catch (const std::exception&) {
    return std::nullopt;  // not the writer's layout: the whole file's reading decides
  }
}

std::string read_file_tail(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  auto fail = [&](int error) -> std::string {
    if (fd >= 0) ::close(fd);
    throw base::IOError("[Errno " + std::to_string(error) + "] " + std::strerror(error) + ": '" +
                        path + "'");
  };
  if (fd < 0) return fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(errno);
  // Only a regular file is read; a directory or FIFO fails with EINVAL, and O_NONBLOCK keeps open
  // from blocking on a FIFO.
  if (!S_ISREG(st.st_mode)) return fail(EINVAL);
  const auto size = static_cast<std::size_t>(st.st_size);
  // A 100 KiB file yields its last 64 KiB, read from offset 36 KiB.
  const std::size_t take = size < kSessionTailBytes ? size : kSessionTailBytes;
  std::string out(take, '\0');
  std::size_t got = 0;
  while (got < take) {
    // pread uses an absolute offset, so a short read resumes where it stopped. EINTR retries, and
    // a zero read from a file that shrank stops early, with resize keeping only the bytes that
    // arrived.
    const ssize_t n =
        ::pread(fd, out.data() + got, take - got, static_cast<off_t>(size - take + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  ::close(fd);
  return out;
}

}  // namespace sessions
