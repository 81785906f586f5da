#pragma once
// A scrolled text: a Tk text in a frame of its own with a vertical scrollbar at its right.
// The frame is the text's parent; the text's -yscrollcommand names the scrollbar, which is
// how the scrollbar can be found again and replaced.
#include <string>
#include <vector>

#include "tk/widget.hpp"

namespace editors {

// Builds the frame, the scrollbar and the text (with `options`) below `parent`; returns the
// text. Placing the scrolled text means placing `scrolled_frame(text)`.
tk::Widget make_scrolled_text(tk::Interp& ip, const std::string& parent,
                              const std::vector<tk::Obj>& options);
tk::Widget scrolled_frame(const tk::Widget& text);

}  // namespace editors
