// Program entry and module-level values.
#include "velda/velda_ide_bootstrap.hpp"

#include <iostream>

ImageFacility PILImage;

void bind_image_facility(bool image_present, bool image_tk_present) {
  if (image_present && image_tk_present) {
    PILImage = ImageFacility{true, true};
    return;
  }
  PILImage = ImageFacility{false, false};
  std::cout << "Pillow (the PNG image loader) is not available; install Tk 8.6 with PNG "
               "support (apt-get install tk8.6) to show the window icon."
            << std::endl;
}

int corvane_main() {
  // A solve's child process is the separate corvane-solver program, started fresh with
  // posix_spawn, so there is no start method to choose here and no child mode to detect.
  VUZOVU ide;
  ide.mainloop();
  return 0;
}
