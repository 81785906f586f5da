#pragma once
// The data editor's colours, found in the text without the data lexer: the keywords "param",
// "set", "true" and "false" as whole words (word characters as Unicode defines them, case
// kept), and numbers as digits with an optional point and digits (Unicode decimal digits, no
// word boundary). Spans are [start, end) offsets in Tk characters.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace highlight {

using Span = std::pair<long, long>;

struct TagSpans {
  const char* tag;
  std::vector<Span> spans;
};

// PARAM, SET and BOOLEAN, in that order, each with its keyword matches left to right.
std::vector<TagSpans> data_keyword_spans(std::string_view code);

// Every number, left to right, without overlaps.
std::vector<Span> data_number_spans(std::string_view code);

}  // namespace highlight
