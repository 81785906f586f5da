// The writer of the kill test (tests/base/replace_file_kill_test.cpp): replaces one file the
// way the window saves a user's file, with `size` bytes of a repeating line, and exits 0.
//   replace_file <path> <size> <line>
// The test kills it at a random moment and reads what the file holds then.
#include <cstdlib>
#include <string>

#include "base/paths.hpp"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string line = argv[3];
  const std::size_t size = std::strtoull(argv[2], nullptr, 10);
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) bytes += line;
  bytes.resize(size);
  base::replace_user_file(argv[1], bytes);
  return 0;
}
