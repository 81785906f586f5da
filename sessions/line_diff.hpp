#pragma once
// Line comparison of two texts, marked the way the diff view shows it: "  " for a line in
// both, "- " for a line only in the first, "+ " for a line only in the second. Pure: no Tk.
#include <string>
#include <string_view>
#include <vector>

namespace sessions {

enum class LineCode { Common, Removed, Added };

struct DiffLine {
  LineCode code;
  std::string text;
  bool operator==(const DiffLine&) const = default;
};

// Compares two line lists. Every line of `original` appears once (Common or Removed) and
// every line of `revised` once (Common or Added), each list in its own order; within a
// changed block the removed lines come before the added ones.
std::vector<DiffLine> diff_lines(const std::vector<std::string>& original,
                                 const std::vector<std::string>& revised);

// Splits both texts at every Unicode line boundary and compares the lines.
std::vector<DiffLine> diff_texts(std::string_view original, std::string_view revised);

// The two-character mark of a line: "  ", "- " or "+ ".
const char* code_mark(LineCode code);

}  // namespace sessions
