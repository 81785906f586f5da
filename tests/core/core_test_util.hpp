#pragma once
// Helpers shared by the modelling-core tests.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace core_test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string examples_dir() {
  return std::string(CORVANE_SOURCE_DIR) + "/examples";
}

inline const std::vector<std::string>& example_names() {
  static const std::vector<std::string> names = {"transport",  "diet",       "knapsack",
                                                 "facility",   "production", "assignment",
                                                 "scheduling", "network"};
  return names;
}

// Cuts `units` Tk units starting at Tk offset `index` out of UTF-8 `text` (a character
// outside the Basic Multilingual Plane is two units; half of one cuts nothing).
inline std::string tk_cut(const std::string& text, long index, long units) {
  std::vector<size_t> byte_at;  // byte offset of every Tk unit
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    byte_at.push_back(i);
    if (n == 4) byte_at.push_back(i);
    i += n;
  }
  byte_at.push_back(text.size());
  if (index < 0 || units < 0 || index + units >= static_cast<long>(byte_at.size()))
    return "<out of range>";
  size_t b = byte_at[index], e = byte_at[index + units];
  return text.substr(b, e - b);
}

// Length of UTF-8 text in Tk units.
inline long tk_length(const std::string& s) {
  long n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  return n;
}

}  // namespace core_test
