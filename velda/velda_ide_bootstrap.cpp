// Program entry and module-level values.
#include "velda/velda_ide_bootstrap.hpp"

#include <unistd.h>

#include <cstdio>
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
  {
    VUZOVU ide;
    ide.mainloop();
  }
  return corvane_after_window();
}

int corvane_after_window() {
  // The window joined its jobs with a bounded wait. One that did not end (a transfer stuck
  // in the resolver) may still be inside libcurl or OpenSSL, whose exit handlers would free
  // what it uses: then the process ends without running them.
  if (!tk::join_unfinished_jobs(std::chrono::milliseconds(500))) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(0);
  }
  return 0;
}
