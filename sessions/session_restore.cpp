// "Restore": puts a session's model/data snapshot back into the editors.
#include "editors/file_text.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

// Asks for confirmation, then replaces one or both editors' texts with the selected session's
// stored snapshot.
void SessionsPart::_restore_session_model() {
  tk::Interp& ip = *tk_;
  // The editors are read-only while an operation runs and would ignore the new texts.
  if (!window()._ensure_no_active_operation("Restore Model")) return;
  // The record may hold either field, both or neither; neither is reported and changes nothing.
  const Json record = _get_output_session_artifacts(_get_selected_request_session_id());
  const bool has_model = record.contains("model_text");
  const bool has_data = record.contains("data_text");
  if (!has_model && !has_data) {
    shell::tk_dialog(ip, {"tk_messageBox", "-title", "Models", "-message",
                          "No saved model/data pair is associated with the selected session.",
                          "-icon", "info", "-type", "ok"});
    return;
  }
  // Any answer other than "yes" leaves the editors untouched.
  if (shell::tk_dialog(ip, {"tk_messageBox", "-title", "Restore Model", "-message",
                            "Restore the selected model/data pair into the editors?", "-icon",
                            "question", "-type", "yesno"}) != "yes")
    return;
  if (has_model) {
    editors::replace_editor_text(window().model_text, base::str(record["model_text"]));
    // The editor's text no longer comes from its file, so the file binding is dropped.
    window().model_file.reset();
  }
  if (has_data) {
    editors::replace_editor_text(window().data_text, base::str(record["data_text"]));
    window().data_file.reset();
  }
  // A tab is retitled only for an editor whose text was replaced.
  if (has_model)
    window().editor_notebook.call(
        {"tab", window().model_frame.path(), "-text", "Model: session snapshot"});
  if (has_data)
    window().editor_notebook.call(
        {"tab", window().data_frame.path(), "-text", "Data: session snapshot"});
  window().highlight(window().model_text, false);
  window().highlight(window().data_text, true);
  window().status_var.set("Model restored from session");
}
