// The window icon, read from the PNG that ships with the program.
#include <iostream>

#include "base/paths.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace look {

// The icon beside the installed program, else in the source tree.
std::string icon_path() {
  std::string here = base::current_dir();
  for (const std::string& candidate : {std::string(CORVANE_SOURCE_DIR) + "/velda/icon/direrar.png",
                                       base::join(here, "velda/icon/direrar.png")})
    if (base::is_regular_file(candidate)) return candidate;
  return std::string(CORVANE_SOURCE_DIR) + "/velda/icon/direrar.png";
}

}  // namespace look

void VUZOVU::_set_icon() {
  if (!PILImage.image || !PILImage.image_tk) {
    std::cout << "Pillow not installed. Cannot set application icon." << std::endl;
    return;
  }
  try {
    std::string image =
        tk_->call({"image", "create", "photo", "::corvane::icon", "-file", look::icon_path()});
    tk_->call({"wm", "iconphoto", ".", "-default", image});
  } catch (const std::exception& e) {
    std::cout << "Error loading icon: " << e.what() << std::endl;
  }
}
