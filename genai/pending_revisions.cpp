// Least form of the pending Ask revisions: dropping them.
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_clear_pending_genai_revisions() {
  _genai_pending_revisions.reset();
  if (!genai_pending_var.empty()) genai_pending_var.set("");
}
