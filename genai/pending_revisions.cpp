// Least form of the pending Ask revisions: there are none to review or apply, and dropping
// them hides the composer's pending bar (its grid place is kept for when one arrives).
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_clear_pending_genai_revisions() {
  _genai_pending_revisions.reset();
  if (!genai_pending_var.empty()) genai_pending_var.set("");
  if (genai_pending_frame) tk_->call({"grid", "remove", genai_pending_frame.path()});
}

void VUZOVU::_show_pending_genai_diff_preview() {}

void VUZOVU::_apply_pending_genai_revisions() {}
