// New Model, Open Model and Open Data.
#include "base/error.hpp"
#include "editors/editor_kinds.hpp"
#include "editors/file_binding.hpp"
#include "editors/file_text.hpp"
#include "editors/unsaved_changes.hpp"

namespace {

void open_into(VUZOVU& w, const editors::EditorKind& kind) {
  if (!w._ensure_no_active_operation(kind.open_label)) return;
  if (!editors::settle_unsaved_changes(w, {&kind})) return;
  tk::Interp& ip = w.interp();
  std::string path = editors::ask_open_path(ip, kind.dialog_types());
  if (path.empty()) return;
  // The whole file is read before the editor is touched: a file that cannot be read leaves
  // the editor, its binding and its title as they were.
  std::string text;
  // Its status before the read: a write by another program during the read changes it.
  const std::optional<base::FileStatus> status = base::file_status(path);
  try {
    text = editors::read_text_file(path);
  } catch (const base::Error& e) {
    editors::show_error(ip, kind.open_label, "Could not open the file: " + e.message());
    return;
  }
  const tk::Widget& editor = kind.widget(w);
  editors::bind_editor_file(w, kind, path, text, text, status);
  w.highlight(editor, kind.is_data);
  w._update_caret_position(editor);
  w.editor_notebook.call({"select", (w.*kind.page).path()});
  w.on_tab_changed();
}

}  // namespace

void EditorsPart::new_model() {
  if (!window()._ensure_no_active_operation("New Model")) return;
  if (!editors::settle_unsaved_changes(window(), {&editors::MODEL_EDITOR, &editors::DATA_EDITOR}))
    return;
  editors::replace_editor_text(model_text, "");
  editors::replace_editor_text(data_text, "");
  model_file.reset();
  data_file.reset();
  editors::title_tab(window(), editors::MODEL_EDITOR);
  editors::title_tab(window(), editors::DATA_EDITOR);
  editor_notebook.call({"select", model_frame.path()});
  window().highlight(model_text);
  window().highlight(data_text, true);
  window().status_var.set("New model created. Ready.");
  // The panel's text only: no output session is opened or changed.
  window().output_text.configure({"-state", "normal"});
  window().output_text.call({"delete", "1.0", "end"});
  window().output_text.call({"insert", "end", "New model created. Ready.\n"});
  window().output_text.configure({"-state", "disabled"});
}

void EditorsPart::open_model() {
  open_into(window(), editors::MODEL_EDITOR);
}

void EditorsPart::open_data() {
  open_into(window(), editors::DATA_EDITOR);
}
