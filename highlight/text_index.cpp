#include "highlight/text_index.hpp"

#include <algorithm>

namespace highlight {

namespace {

// Tk width of the character whose UTF-8 lead byte is `c`; 0 for a continuation byte.
inline long tk_width(unsigned char c) {
  if ((c & 0xC0) == 0x80) return 0;
  return (c & 0xF8) == 0xF0 ? 2 : 1;
}

std::string format_index(long line, long column) {
  return std::to_string(line) + "." + std::to_string(column);
}

}  // namespace

LineIndex::LineIndex(std::string_view code) {
  line_starts_.push_back(0);
  long pos = 0;
  for (unsigned char c : code) {
    pos += tk_width(c);
    if (c == '\n') line_starts_.push_back(pos);
  }
  length_ = pos;
}

std::pair<long, long> LineIndex::line_column(long pos) const {
  pos = std::clamp(pos, 0L, length_);
  // Number of line starts not greater than pos: the 1-based line.
  auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), pos);
  long line = after - line_starts_.begin();
  return {line, pos - line_starts_[line - 1]};
}

std::string LineIndex::index(long pos) const {
  auto [line, column] = line_column(pos);
  return format_index(line, column);
}

std::string index_from_pos(std::string_view text, long pos) {
  long length = 0;
  for (unsigned char c : text) length += tk_width(c);
  pos = std::clamp(pos, 0L, length);
  long line = 1, line_start = 0, at = 0;
  for (unsigned char c : text) {
    if (at >= pos) break;
    at += tk_width(c);
    if (c == '\n') {
      ++line;
      line_start = at;
    }
  }
  long column = pos - line_start;
  return format_index(line, column);
}

}  // namespace highlight
