#pragma once
// Offsets into an editor's text and the text widget's "line.column" indices, both counted in
// UTF-16 code units as Tk 8.6 counts characters; a line end is one character. Working the
// index out from the text already read saves the widget a walk over every line before it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "find/text_pattern.hpp"

namespace find {

class LineStarts {
 public:
  explicit LineStarts(TextView text);
  // From the offsets at which the lines of a text of `size` code units begin (0 first).
  LineStarts(std::vector<size_t> starts, size_t size) : starts_(std::move(starts)), size_(size) {}
  // The offset of a normalised index such as "12.4"; a line or column past the text is held
  // at its end, and a text that is no index gives 0.
  size_t offset_of(std::string_view index) const;
  // The normalised index of an offset (held at the end of the text).
  std::string index_of(size_t offset) const;

 private:
  std::vector<size_t> starts_;  // offset of the first character of each line
  size_t size_;
};

}  // namespace find
