#pragma once
// The one reader of a user's text files (model and data files, the session and settings
// files): a regular file within a size limit that must be UTF-8, and its line ends read the
// way a text file's are.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/paths.hpp"

namespace base {

// A whole regular file of at most `limit` bytes as UTF-8, its bytes unchanged. Throws IOError
// with read_file's reasons, or "'<path>' is not valid UTF-8 text".
std::string read_utf8_file(const std::string& path, std::size_t limit = kMaxReadBytes);

// The same, with CR LF and a lone CR read as LF.
std::string read_text_file(const std::string& path, std::size_t limit = kMaxReadBytes);

// Text with CR LF and a lone CR made LF.
std::string universal_newlines(std::string_view text);

}  // namespace base
