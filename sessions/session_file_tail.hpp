#pragma once
// The files a session file binds the editors to, found in its last bytes. The writer puts
// "model_file" and "data_file" last but one, each on a line of its own at the top level; a
// long history is read off the window's thread, but these two are needed before the first
// frame, so that a key typed early never finds the editors still unbound.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace sessions {

// How many bytes at the end of the file are looked at: far more than two paths take.
inline constexpr std::size_t kSessionTailBytes = std::size_t{64} << 10;

// The value of a top-level member `key` ("model_file", "data_file") as the writer lays it out
// ("\n  \"key\": value" with the value on that line), the last one when it is repeated, as the
// reader takes the last; nothing when `tail` holds no such whole line or its value does not
// parse. A text inside the history can never look like it: a JSON text holds no raw line
// feed, and every nested member is indented further.
std::optional<base::Json> member_in_tail(std::string_view tail, std::string_view key);

// The last `kSessionTailBytes` of a file (all of it when shorter); throws base::IOError.
std::string read_file_tail(const std::string& path);

}  // namespace sessions
