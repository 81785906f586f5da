#pragma once
// Giving an editor the pieces a pass wants without holding the event loop: the lines in view
// first, then the rest while Tk is idle, a few milliseconds at a time. A line waits (see
// LineOrigins) until a slice gives it the pieces of its origin; edits in between move the
// waiting lines with the text, and a line an edit touched waits for the next pass instead.
#include <cstddef>
#include <memory>
#include <utility>

#include "highlight/line_tags.hpp"
#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace highlight {

// Lines [first, last] (from 0) of the editor's view.
std::pair<size_t, size_t> lines_in_view(const tk::Widget& editor);

// Gives waiting lines their pieces: those in `view` first, then the others in text order,
// each run of lines cleared of every token tag and given its pieces tag by tag; in a large
// text only the lines near the view, after which the lines far from it lose their token tags
// (line_window.hpp). Stops once `piece_budget` pieces (or lines stripped) are spent, or before
// a run that would likely end past `ms_budget` milliseconds (judged by the run before it); at
// least one run is always done. Returns whether work is left.
bool colour_waiting(const tk::Widget& editor, EditorColours& colours,
                    std::pair<size_t, size_t> view, size_t piece_budget, double ms_budget);

// Colours the editor's waiting lines in slices at idle time until none waits. One slice is
// armed at a time; a slice for an editor that is gone does nothing.
void arm_colour_slices(tk::Interp& ip, const tk::Widget& editor,
                       const std::shared_ptr<EditorColours>& colours);

}  // namespace highlight
