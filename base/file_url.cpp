/*
 * Percent-encodes bytes one at a time; file_url applies that to an absolute path, leaving slashes
 * and the marks - . _ ~ plain.
 */
#include "base/file_url.hpp"

namespace base {

std::string percent_encode(std::string_view bytes, std::string_view also_plain) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 (c != 0 && also_plain.find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High nibble first, then low: 0xC3 gives 'C' then '3'.
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string file_url(const std::string& absolute_path) {
  return "file://" + percent_encode(absolute_path, "-._~/");
}

}  // namespace base
