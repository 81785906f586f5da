// Undo and redo on the editor with the keyboard focus, else on the editor of the selected tab.
#include "velda/velda_ide_bootstrap.hpp"

namespace {

void step_history(VUZOVU& w, const char* step) {
  tk::Widget editor = w._get_active_text_widget();
  // A disabled text still pops its undo stack without changing its text, which would make
  // later undos remove the wrong edit; while the editors are locked nothing happens.
  if (w._active_operation || editor.cget("-state") == "disabled") return;
  try {
    editor.call({"edit", step});
  } catch (const tk::TclError&) {
    // Nothing to undo or redo.
  }
  w._on_text_change(editor, editor == w.data_text);
}

}  // namespace

std::string EditorsPart::_undo() {
  step_history(window(), "undo");
  return "break";
}

std::string EditorsPart::_redo() {
  step_history(window(), "redo");
  return "break";
}
