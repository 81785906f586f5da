// The libraries the window program names for the loader at exec: each one is loaded and
// relocated before the first frame, so the solver (run in corvane-solver) and libcurl (loaded
// on the first transfer) must not be among them.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/program_files.hpp"

namespace {

template <class T>
T read_at(std::ifstream& in, std::streamoff offset) {
  T value{};
  in.seekg(offset);
  in.read(reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

// The DT_NEEDED names of a 64-bit ELF file, read from its ".dynamic" section.
std::vector<std::string> needed_libraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  auto header = read_at<Elf64_Ehdr>(in, 0);
  if (!in || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return {};
  auto section = [&](size_t i) {
    return read_at<Elf64_Shdr>(in, header.e_shoff + i * header.e_shentsize);
  };
  std::vector<std::string> names;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    Elf64_Shdr strings = section(dynamic.sh_link);
    for (size_t k = 0; k < dynamic.sh_size / sizeof(Elf64_Dyn); ++k) {
      auto entry = read_at<Elf64_Dyn>(in, dynamic.sh_offset + k * sizeof(Elf64_Dyn));
      if (entry.d_tag != DT_NEEDED) continue;
      std::string name;
      in.seekg(strings.sh_offset + entry.d_un.d_val);
      std::getline(in, name, '\0');
      names.push_back(name);
    }
  }
  return names;
}

TEST(LoadedLibraries, WindowProgramLoadsNeitherTheSolverNorLibcurlAtExec) {
  std::vector<std::string> needed = needed_libraries(base::executable_dir() + "/corvane");
  ASSERT_FALSE(needed.empty());
  bool has_tk = false;
  for (const std::string& name : needed) {
    has_tk = has_tk || name.starts_with("libtk");
    for (const char* heavy : {"libCbc", "libClp", "libCoinUtils", "libOsi", "libcurl"})
      EXPECT_FALSE(name.starts_with(heavy)) << name;
  }
  EXPECT_TRUE(has_tk);
}

}  // namespace
