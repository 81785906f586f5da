#pragma once
// file:// addresses for local files, percent-encoded byte by byte, so that a path with blanks,
// "#", "%" or letters outside ASCII is one valid address of that very file.
#include <string>

namespace base {

// "file://" and the absolute path with every byte outside A-Z a-z 0-9 - . _ ~ / written as
// %XX (upper-case hexadecimal), e.g. "/a b/é" -> "file:///a%20b/%C3%A9".
std::string file_url(const std::string& absolute_path);

}  // namespace base
