#pragma once
// Bounding very long text before Tk shows it. Tk lays out a wrapped line in time quadratic in
// its length (a 256 KB line in the output took seconds, 1 MB minutes), and a label or message
// box wrapping a huge text asks the window system for a pixmap it cannot have. So a text
// widget gets long lines broken for display, and a label or message box gets a shortened text.
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Lines longer than this many code points are broken for display.
inline constexpr std::size_t kDisplayLineLimit = 4096;

// `text` with a line feed inserted wherever a line would pass `limit` code points: after the
// last space of the line when that space lies in the line's final quarter, else right at the
// limit (never inside a UTF-8 sequence). `column` is the length of the line that `text`
// continues. Text without such lines comes back unchanged.
std::string fold_long_lines(std::string_view text, std::size_t column = 0,
                            std::size_t limit = kDisplayLineLimit);

// `text` when it has at most `limit` code points; else its start and its end with " ... "
// between them, `limit` code points in all, so both the beginning and the end of a long
// name stay readable.
std::string shorten_middle(std::string_view text, std::size_t limit);

// `text` when it has at most `limit` code points; else its first `limit` code points followed
// by `marker` (which the limit does not count).
std::string cut_short(std::string_view text, std::size_t limit, std::string_view marker);

}  // namespace base
