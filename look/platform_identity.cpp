// The application's name as the system shows it; only macOS has anything to set.
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_configure_macos_application_identity(const std::string&) {
#ifdef __APPLE__
  // The Objective-C runtime calls live with the macOS look; nothing to do elsewhere.
#endif
}
