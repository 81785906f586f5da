#pragma once
// File-system places: the per-user configuration folder, the working folder, whole-file I/O.
#include <optional>
#include <string>

namespace base {

// The per-user configuration folder of an application (XDG rules on Linux, the
// Application Support folder on macOS); empty when it cannot be determined.
std::string user_config_dir(const std::string& app_name);
std::string current_dir();
std::string join(const std::string& a, const std::string& b);
bool is_regular_file(const std::string& path);
bool exists(const std::string& path);

// Reads a whole file; throws IOError with the system's reason.
std::string read_file(const std::string& path);
// Writes a whole file (created or truncated); throws IOError with the system's reason.
void write_file(const std::string& path, const std::string& bytes);
// Writes through an exclusively created sibling that is flushed and renamed over `path`.
void write_file_atomic(const std::string& path, const std::string& bytes);

}  // namespace base
