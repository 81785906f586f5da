#pragma once
// Lines of very many tokens (a data list or a sum of thousands of terms on one line). Tk keeps
// a line as a list of segments, one per tag boundary, and walks that list from the line's
// start for every index, every `get` and every piece of its layout: a line carrying thousands
// of tag ranges costs seconds to tag, to read and to draw, growing with the square of its
// tokens. Such a line is therefore tagged only in a window of columns around the part shown
// (the editors do not wrap), and tagged again when the view moves near the window's edge:
// every token the user sees is coloured, and the line carries a bounded number of ranges.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "highlight/line_tags.hpp"
#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace highlight {

// A line with more pieces than this is coloured in a window around the view.
inline constexpr size_t LONG_LINE_PIECES = 500;
// Columns tagged beyond each side of the view.
inline constexpr long WINDOW_MARGIN = 1000;
// The window is moved once the view comes within this many columns of an edge of it.
inline constexpr long WINDOW_SLACK = 250;

// The columns [from, to) wanted tagged for a view showing columns [view_from, view_to).
ColumnWindow window_around(long view_from, long view_to);

// Whether `tagged` still serves a view showing [view_from, view_to) of a line whose pieces
// are `line`: the view stays WINDOW_SLACK columns inside it, or the window reaches the line's
// first or last piece on that side.
bool window_serves(const ColumnWindow& tagged, long view_from, long view_to,
                   std::span<const Piece> line);

// The pieces of `line` (in text order, not overlapping, as tokens are) that reach into the
// columns [from, to).
std::span<const Piece> pieces_in(std::span<const Piece> line, long from, long to);

// Whether line `line` (from 0) of the editor is coloured in a window: its origin's pieces are
// more than LONG_LINE_PIECES.
bool is_long_line(const EditorColours& colours, size_t line);

// The columns [from, to) of line `line` (from 0) the editor shows; none when the line is not
// shown. Tk lays the line out first if it changed since it was last shown.
std::optional<std::pair<long, long>> view_columns(const tk::Widget& editor, size_t line);

// Gives long line `line` (from 0), which carries no token tag, the pieces of its origin in a
// window around `view` (its columns shown, taken before the line's tags were removed, so that
// Tk need not lay it out in between), and records that window; a line not shown gets none
// (the view watch colours it once it shows). Returns the number of pieces added.
size_t colour_long_line(const tk::Widget& editor, EditorColours& colours, size_t line,
                        std::optional<std::pair<long, long>> view);

// Colours the editor's long lines in view whose window no longer serves the view.
void follow_view(const tk::Widget& editor, EditorColours& colours);

// Watches the editor's view (its x scroll command, and the command its y scroll command
// calls) and follows it with the long lines' windows and a large text's window of coloured
// lines (line_window.hpp) at idle time.
void watch_long_line_views(tk::Interp& ip, const tk::Widget& editor,
                           const std::shared_ptr<EditorColours>& colours);

}  // namespace highlight
