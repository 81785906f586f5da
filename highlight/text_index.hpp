#pragma once
// Character offsets of an editor's text turned into Tk text indices ("line.column"). Offsets
// and columns are Tk characters: a character outside the Basic Multilingual Plane counts as
// two, as the lexers count token offsets. A pass builds one LineIndex over its text and then
// maps every token by a binary search instead of counting line feeds from the start.
#include <string>
#include <string_view>
#include <vector>

namespace highlight {

class LineIndex {
 public:
  // One scan of `code` (UTF-8): the Tk offset at which each line begins, and the length.
  explicit LineIndex(std::string_view code);

  // The index of offset `pos`, clamped into 0..length: "line.column", line from 1.
  std::string index(long pos) const;
  // The same as the 1-based line and the column.
  std::pair<long, long> line_column(long pos) const;
  long length() const { return length_; }
  // Number of lines, the empty one after the final line break included.
  size_t lines() const { return line_starts_.size(); }

 private:
  std::vector<long> line_starts_;
  long length_ = 0;
};

// The index of offset `pos` in `text`, counted directly (no table); equal to
// LineIndex(text).index(pos) for every offset.
std::string index_from_pos(std::string_view text, long pos);

}  // namespace highlight
