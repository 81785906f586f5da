#include "shell/close_request.hpp"

#include "editors/unsaved_changes.hpp"

namespace shell {

void close_after_asking(VUZOVU& w) {
  if (!editors::settle_unsaved_changes(w, {&editors::MODEL_EDITOR, &editors::DATA_EDITOR})) return;
  w._on_close();
}

}  // namespace shell
