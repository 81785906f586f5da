#pragma once
// The toolkit's file and message dialogs as the editors use them, all through the window's
// dialog guard.
#include <string>
#include <utility>
#include <vector>

#include "tk/interp.hpp"

namespace editors {

using FileTypes = std::vector<std::pair<std::string, std::string>>;  // (label, pattern)

// The open-file dialog with only the file types given; "" when the user cancelled.
std::string ask_open_path(tk::Interp& ip, const FileTypes& types);
// The save-file dialog with only a default extension and the file types; "" when cancelled.
std::string ask_save_path(tk::Interp& ip, const std::string& default_extension,
                          const FileTypes& types);
// A modal error box with one OK button.
void show_error(tk::Interp& ip, const std::string& title, const std::string& message);

}  // namespace editors
