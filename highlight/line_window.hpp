#pragma once
// The window of lines a large text keeps its token tags in. Tk keeps one segment per tag
// boundary and releases them one by one when text goes, so a fully coloured text of 100,000
// lines makes a Replace All, an undo or a reload cost seconds. A text of more than
// WINDOW_MIN_LINES lines therefore carries token tags only on the lines near the view: those
// within WINDOW_NEAR_LINES of it are coloured (the view first, in idle slices), those farther
// than WINDOW_FAR_LINES lose their token tags again (in slices too) and wait until the view
// comes back near them. Between the two margins lines keep what they carry, so that scrolling
// back and forth does not churn. Every line shown is coloured as in a small text; the text
// carries a bounded number of tag ranges whatever its size.
#include <cstddef>
#include <optional>
#include <utility>

#include "highlight/line_tags.hpp"
#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace highlight {

// A text of more lines than this is coloured in a window around the view.
inline constexpr size_t WINDOW_MIN_LINES = 5000;
// Lines coloured on each side of the view.
inline constexpr size_t WINDOW_NEAR_LINES = 1000;
// Lines beyond this many on each side of the view lose their token tags.
inline constexpr size_t WINDOW_FAR_LINES = 3000;
static_assert(WINDOW_NEAR_LINES < WINDOW_FAR_LINES, "lines leave the window behind its edge");

// Lines [first, end) (from 0).
struct LineSpan {
  size_t first = 0;
  size_t end = 0;
  bool operator==(const LineSpan&) const = default;
};

// The lines to colour in a text of `lines` lines whose view shows lines `view` (from 0): all
// of a small text, the view and WINDOW_NEAR_LINES on each side of a large one.
LineSpan coloured_span(size_t lines, std::pair<size_t, size_t> view);
// The lines that may keep token tags: all of a small text, the view and WINDOW_FAR_LINES on
// each side of a large one.
LineSpan kept_span(size_t lines, std::pair<size_t, size_t> view);

// The next run of lines from `from` on, outside kept_span, that may carry token tags: at most
// `max_lines` lines, none known bare. None when no such line is left.
std::optional<std::pair<size_t, size_t>> next_far_run(const EditorColours& colours,
                                                      std::pair<size_t, size_t> view, size_t from,
                                                      size_t max_lines);

// Removes every token tag from lines [first, last] (from 0), which are then known bare and
// wait for their pieces.
void strip_lines(const tk::Widget& editor, EditorColours& colours, size_t first, size_t last);

// Whether the window of a large text wants work for `view`: a line near it waiting for its
// pieces, or a line far from it that may carry token tags.
bool window_wants_work(const EditorColours& colours, std::pair<size_t, size_t> view);

}  // namespace highlight
