#pragma once
// File-system places: the per-user configuration folder, the working folder, whole-file I/O.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The per-user configuration folder of an application (XDG rules on Linux, the
// Application Support folder on macOS); empty when it cannot be determined.
std::string user_config_dir(const std::string& app_name);
std::string current_dir();
std::string join(const std::string& a, const std::string& b);
bool is_regular_file(const std::string& path);
bool exists(const std::string& path);

// The largest file a reader of user-named files takes; a model or data file is far smaller.
constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;

// Reads a whole regular file of at most `limit` bytes; throws IOError with the system's
// reason, or naming why a FIFO, device, folder or larger file is refused (before any read
// could block or exhaust memory).
std::string read_file(const std::string& path, std::size_t limit = kMaxReadBytes);
// Writes a whole file (created or truncated); throws IOError with the system's reason.
void write_file(const std::string& path, const std::string& bytes);
// Writes through an exclusively created sibling that is flushed and renamed over `path`.
// A link is written through to its target, so it stays a link. A failed write removes the
// sibling it made.
void write_file_atomic(const std::string& path, const std::string& bytes);
// The same, the bytes given in pieces: `produce(put)` calls put() with each piece in order.
void write_file_atomic(
    const std::string& path,
    const std::function<void(const std::function<void(std::string_view)>&)>& produce);
// Removes the siblings that write_file_atomic left beside `path` (a killed or failed write)
// once they are older than `min_age_seconds`, so a live write elsewhere is left alone.
void remove_stale_temporaries(const std::string& path, int min_age_seconds = 60);
// Moves what lies at `path` (a file, link or folder) aside to `path` + ".damaged-" + local
// time, with "-N" added when that name is taken, and returns the new path. Throws IOError.
std::string move_aside(const std::string& path);

}  // namespace base
