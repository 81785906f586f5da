#pragma once
// Running an exported program for a bench and reading what it prints: Debian's python3 (which
// has python3-scipy), and the suite's stand-in of gurobipy for the gurobipy programs.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figures.hpp"

namespace bench {

inline const char* const PYTHON = "/usr/bin/python3";
inline const std::string STAND_IN =
    std::string(CORVANE_SOURCE_DIR) + "/tests/support/gurobipy_stand_in";

// Writes `text` to `path`; the path.
inline std::string write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The line of `out` that starts with `key`, without the key; "" without one.
inline std::string line_after(const std::string& out, const std::string& key) {
  size_t at = out.rfind("\n" + key);
  if (out.rfind(key, 0) == 0)
    at = 0;
  else if (at == std::string::npos)
    return "";
  else
    ++at;
  size_t end = out.find('\n', at);
  return out.substr(at + key.size(), end == std::string::npos ? end : end - at - key.size());
}

// A program's slowest run, and whether every run gave the right answer.
struct AnswerTarget {
  std::string name;
  double slowest = 0;
  bool right = true;
};

// The TARGET lines: each within `limit` seconds, and failed outright by a wrong answer.
inline void print_answer_targets(const std::vector<AnswerTarget>& targets, double limit) {
  for (const auto& t : targets) {
    if (t.right)
      target(t.name.c_str(), t.slowest, limit, "s");
    else
      std::printf("TARGET %s %.3f %g s FAIL\n", t.name.c_str(), t.slowest, limit);
  }
}

}  // namespace bench
