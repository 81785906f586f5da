// New Model, Open Model and Open Data.
#include "base/error.hpp"
#include "editors/editor_kinds.hpp"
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
  try {
    text = editors::read_text_file(path);
  } catch (const base::Error& e) {
    editors::show_error(ip, kind.open_label, "Could not open the file: " + e.message());
    return;
  }
  const tk::Widget& editor = kind.widget(w);
  editors::replace_editor_text(editor, text);
  kind.file(w) = path;
  w.highlight(editor, kind.is_data);
  w._update_caret_position(editor);
  editors::title_tab(w, kind);
  w.editor_notebook.call({"select", (w.*kind.page).path()});
  w.on_tab_changed();
}

}  // namespace

void VUZOVU::new_model() {
  if (!_ensure_no_active_operation("New Model")) return;
  if (!editors::settle_unsaved_changes(*this, {&editors::MODEL_EDITOR, &editors::DATA_EDITOR}))
    return;
  editors::replace_editor_text(model_text, "");
  editors::replace_editor_text(data_text, "");
  model_file.reset();
  data_file.reset();
  editors::title_tab(*this, editors::MODEL_EDITOR);
  editors::title_tab(*this, editors::DATA_EDITOR);
  editor_notebook.call({"select", model_frame.path()});
  highlight(model_text);
  highlight(data_text, true);
  status_var.set("New model created. Ready.");
  // The panel's text only: no output session is opened or changed.
  output_text.configure({"-state", "normal"});
  output_text.call({"delete", "1.0", "end"});
  output_text.call({"insert", "end", "New model created. Ready.\n"});
  output_text.configure({"-state", "disabled"});
}

void VUZOVU::open_model() {
  open_into(*this, editors::MODEL_EDITOR);
}

void VUZOVU::open_data() {
  open_into(*this, editors::DATA_EDITOR);
}
