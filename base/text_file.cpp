// Reading a user's text file: size and kind checks, the UTF-8 check, and line ends.
#include "base/text_file.hpp"

#include "base/error.hpp"
#include "base/text.hpp"

namespace base {

std::string read_utf8_file(const std::string& path, std::size_t limit) {
  std::string bytes = read_file(path, limit);
  if (!valid_utf8(bytes)) throw IOError("'" + path + "' is not valid UTF-8 text");
  return bytes;
}

std::string read_text_file(const std::string& path, std::size_t limit) {
  return universal_newlines(read_utf8_file(path, limit));
}

std::string universal_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace base
