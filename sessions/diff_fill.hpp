#pragma once
// Filling a diff view's text widget with compared lines: one insert of every line with its
// tag. Kept apart from the comparison so each can be timed and reused on its own.
#include <vector>

#include "sessions/line_diff.hpp"
#include "tk/widget.hpp"

namespace sessions {

// Replaces the widget's content with the two header lines and `lines`, marked and tagged
// ("diff_header", "diff_context", "diff_remove", "diff_add"), and leaves it read-only.
void fill_diff_text(const tk::Widget& text_widget, const std::vector<DiffLine>& lines);

}  // namespace sessions
