#pragma once
// What the X server knows of a toplevel window, asked through the X11 utilities.
#include <string>

#include "tk/interp.hpp"

namespace corvane_test {

// Whether the window manager's icon property (_NET_WM_ICON) of `toplevel` holds the 64x64
// icon. Tk sets it on the toplevel's wrapper, the parent of the toplevel's own X window.
bool has_wm_icon(tk::Interp& ip, const std::string& toplevel);

}  // namespace corvane_test
