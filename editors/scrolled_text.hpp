#pragma once
// A scrolled text: a Tk text in a frame of its own with a vertical scrollbar at its right.
// The frame is the text's parent. The text's scrollbar is its `vbar`, kept beside the widget
// in the interpreter, so that the scrollbar can be found again after it has been replaced.
#include <string>
#include <vector>

#include "tk/widget.hpp"

namespace editors {

// Builds the frame, the scrollbar and the text (with `options`) below `parent`; returns the
// text. Placing the scrolled text means placing `scrolled_frame(text)`.
tk::Widget make_scrolled_text(tk::Interp& ip, const std::string& parent,
                              const std::vector<tk::Obj>& options);
tk::Widget scrolled_frame(const tk::Widget& text);

// The text's vertical scrollbar: the one it was built with, or the one that replaced it;
// empty for a text built without one.
tk::Widget text_vbar(const tk::Widget& text);
void set_text_vbar(const tk::Widget& text, const tk::Widget& vbar);

}  // namespace editors
