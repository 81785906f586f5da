#pragma once
// Percent-encoding, and file:// addresses for local files encoded byte by byte, so that a path
// with blanks, "#", "%" or letters outside ASCII is one valid address of that very file.
#include <string>
#include <string_view>

namespace base {

// `bytes` with every byte other than A-Z a-z 0-9 and those in `also_plain` written as %XX
// (upper-case hexadecimal), e.g. percent_encode("a b/é", "/") -> "a%20b/%C3%A9".
std::string percent_encode(std::string_view bytes, std::string_view also_plain);

// "file://" and the absolute path with every byte outside A-Z a-z 0-9 - . _ ~ / written as
// %XX (upper-case hexadecimal), e.g. "/a b/é" -> "file:///a%20b/%C3%A9".
std::string file_url(const std::string& absolute_path);

}  // namespace base
