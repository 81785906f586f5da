#pragma once
// The user's ways of closing the window (its close button and File > Exit).
#include "velda/velda_ide_bootstrap.hpp"

namespace shell {

// Offers unsaved editor text for saving, then runs the close handler; a cancel (or a save
// that did not write) keeps the window open.
void close_after_asking(VUZOVU& w);

}  // namespace shell
