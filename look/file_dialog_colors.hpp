#pragma once
// The file list of Tk's file dialog in the active theme. Tk lists the files in an IconList,
// a canvas that Tk makes white with names in the colour it found when the list was made, and
// paints a deselected name black again; nothing in the option database reaches them later.
// Each list, made now or later, takes the field colours given here instead, on every switch.
#include <string>

#include "tk/interp.hpp"

namespace look {

// Gives every file list of Tk's file dialogs, those open or withdrawn now and those made
// later, the background `bg` and names in `fg` (selected names keep the theme's selection).
void theme_file_dialog_lists(tk::Interp& ip, const std::string& bg, const std::string& fg);

}  // namespace look
