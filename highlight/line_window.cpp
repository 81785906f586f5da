// Which lines of a large text carry token tags, and the removal of those far from the view.
#include "highlight/line_window.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "velda/velda_ide_bootstrap.hpp"

namespace highlight {

namespace {

std::string line_start(size_t line) {
  return std::to_string(line + 1) + ".0";
}

// Texts of up to WINDOW_MIN_LINES lines keep their whole span. Otherwise the span reaches margin
// lines on each side of the view, clamped to the text; min(first, end) keeps the span ordered when
// the view lies past the text. Example: 1000 lines, view (100, 140) and margin 50 give [50, 191).
LineSpan around(size_t lines, std::pair<size_t, size_t> view, size_t margin) {
  if (lines <= WINDOW_MIN_LINES) return {0, lines};
  const size_t first = view.first > margin ? view.first - margin : 0;
  const size_t end = std::min(lines, std::max(view.second, view.first) + 1 + margin);
  return {std::min(first, end), end};
}

}  // namespace

LineSpan coloured_span(size_t lines, std::pair<size_t, size_t> view) {
  return around(lines, view, WINDOW_NEAR_LINES);
}

LineSpan kept_span(size_t lines, std::pair<size_t, size_t> view) {
  return around(lines, view, WINDOW_FAR_LINES);
}

std::optional<std::pair<size_t, size_t>> next_far_run(const EditorColours& colours,
                                                      std::pair<size_t, size_t> view, size_t from,
                                                      size_t max_lines) {
  const LineOrigins& origins = colours.origins;
  const size_t n = origins.lines();
  const LineSpan kept = kept_span(n, view);
  // Lines in the kept span are skipped at once by jumping to its last line. A run stops at a bare
  // line, at the kept span's start when it begins above it, or after max_lines lines; both bounds
  // are inclusive.
  for (size_t l = from; l < n; ++l) {
    if (l >= kept.first && l < kept.end) {
      l = kept.end - 1;
      continue;
    }
    if (origins.bare(l)) continue;
    const size_t stop = l < kept.first ? kept.first : n;
    size_t last = l;
    while (last + 1 < stop && last + 1 - l < max_lines && !origins.bare(last + 1)) ++last;
    return std::pair{l, last};
  }
  return std::nullopt;
}

void strip_lines(const tk::Widget& editor, EditorColours& colours, size_t first, size_t last) {
  // The range ends at the start of the line after last, so last's line break loses its tags too.
  tk::Obj from(line_start(first)), to(line_start(last + 1));
  for (const auto& [kind, colour] : TOKEN_COLORS) editor.call({"tag", "remove", kind, from, to});
  for (size_t l = first; l <= last; ++l) {
    colours.long_windows.erase(l);
    colours.origins.set_bare(l);
  }
}

bool window_wants_work(const EditorColours& colours, std::pair<size_t, size_t> view) {
  const LineOrigins& origins = colours.origins;
  const size_t n = origins.lines();
  if (!origins.tracked() || n <= WINDOW_MIN_LINES) return false;
  const LineSpan near = coloured_span(n, view);
  for (size_t l = near.first; l < near.end; ++l)
    if (origins.waiting(l)) return true;
  // A run of one line is enough to show that some far line still carries tags.
  return next_far_run(colours, view, 0, 1).has_value();
}

}  // namespace highlight
