#pragma once
// Setting the main window's icon from a PNG file, in the two ways the program tries.
#include <optional>
#include <string>

#include "tk/interp.hpp"

namespace look {

// Sets the picture at `png_path` as the icon of the main window "." only (later windows keep
// the default), first from its bytes read into memory, then from the file itself. The photo
// image is released either way. Returns none on success, else the error of the second try.
std::optional<std::string> set_main_window_icon(tk::Interp& ip, const std::string& png_path);

}  // namespace look
