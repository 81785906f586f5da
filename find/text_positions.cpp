/*
 * Converts between offsets and Tk "line.column" indices through one table of line starts, built
 * from the text or handed in. offset_of parses the index and clamps it to that table. index_of
 * binary-searches the same table.
 */
#include "find/text_positions.hpp"

#include <algorithm>
#include <charconv>

namespace find {

LineStarts::LineStarts(TextView text) : size_(text.size()) {
  starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\n') starts_.push_back(i + 1);
}

size_t LineStarts::offset_of(std::string_view index) const {
  size_t dot = index.find('.');
  if (dot == std::string_view::npos) return 0;
  size_t line = 0, column = 0;
  const char* end = index.data() + index.size();
  auto l = std::from_chars(index.data(), index.data() + dot, line);
  auto c = std::from_chars(index.data() + dot + 1, end, column);
  if (l.ec != std::errc() || c.ec != std::errc() || l.ptr != index.data() + dot || c.ptr != end ||
      line == 0)
    return 0;
  if (line > starts_.size()) return size_;
  size_t start = starts_[line - 1];
  // The column stops before the newline: in "ab\ncd" (starts 0, 3), "1.9" gives 2.
  size_t line_end = line < starts_.size() ? starts_[line] - 1 : size_;
  return start + std::min(column, line_end - start);
}

std::string LineStarts::index_of(size_t offset) const {
  offset = std::min(offset, size_);
  // upper_bound finds the first start past the offset, so the line is always at least 1, since
  // starts_ begins with 0.
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  size_t line = static_cast<size_t>(after - starts_.begin());
  return std::to_string(line) + "." + std::to_string(offset - starts_[line - 1]);
}

}  // namespace find
