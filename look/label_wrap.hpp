#pragma once
// Headings that wrap instead of being cut: a label whose text can be longer than the panel
// it sits in goes on to further lines at the panel's width, whatever the font size or the
// window size, rather than losing its last letters at the panel's edge.
#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace look {

// From now on, `label` (a ttk or classic label inside `container`) wraps its text at the
// width of `container`, less `margin` pixels, each time the container is resized. Other
// <Configure> bindings of the container stay.
void wrap_label_to(tk::Interp& ip, const tk::Widget& label, const tk::Widget& container,
                   int margin = 0);

}  // namespace look
