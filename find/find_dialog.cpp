// Find and Replace: asks the lock before it opens over the active editor.
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_open_find_replace_dialog(bool) {
  if (!_ensure_no_active_operation("Find and Replace")) return;
}
