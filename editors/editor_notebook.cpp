// The editor area: the notebook with the "Model" and "Data" tabs, their editors and key
// bindings, the tab change, the two active-editor rules and select all.
#include "editors/editor_kinds.hpp"
#include "editors/scrolled_text.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// Builds a page's scrolled text with undo, no wrapping and the editor font at its current size,
// hands it to _replace_scrolled_text_vbar, and packs its scroll frame, not the text, to fill the
// page.
tk::Widget make_editor(VUZOVU& w, const tk::Widget& page) {
  tk::Interp& ip = w.interp();
  tk::Widget editor = editors::make_scrolled_text(
      ip, page.path(),
      {"-wrap", "none", "-undo", 1, "-font", tk::Obj{w.editor_font_family, w.current_font_size},
       "-bg", "#ffffff", "-fg", "#212529", "-insertbackground", "#212529", "-relief", "flat", "-bd",
       0});
  w._replace_scrolled_text_vbar(editor);
  ip.call({"pack", editors::scrolled_frame(editor).path(), "-fill", "both", "-expand", 1, "-padx",
           5, "-pady", 5});
  return editor;
}

// Binds `sequence` on `editor` to `fn`; a handler that returns "break" ends the event there.
void bind_key(tk::Interp& ip, const tk::Widget& editor, const char* sequence,
              std::function<std::string()> fn) {
  // fn is copied into the closure, so a temporary lambda outlives this call; the event's arguments
  // are dropped.
  ip.bind(editor.path(), sequence, [fn](const std::vector<std::string>&) { return fn(); });
}

}  // namespace

void EditorsPart::_setup_editors(const tk::Widget& parent) {
  tk::Interp& ip = *tk_;
  tk::Widget frame = tk::make(ip, "ttk::frame", ip.child_path(parent.path(), "editors"),
                              {"-relief", "flat", "-borderwidth", 0});
  // The outer frame goes into `parent` with -stretch always, so it takes any extra room the parent
  // gives.
  parent.call({"add", frame.path(), "-stretch", "always"});

  editor_notebook = tk::make(ip, "ttk::notebook", ip.child_path(frame.path(), "notebook"),
                             {"-style", "Editor.TNotebook"});
  ip.call({"pack", editor_notebook.path(), "-fill", "both", "-expand", 1});

  model_frame = tk::make(ip, "ttk::frame", ip.child_path(editor_notebook.path(), "model"),
                         {"-style", "Editor.TFrame"});
  model_text = make_editor(window(), model_frame);
  // The change handlers return an empty string, so key and click releases still reach the text's
  // own bindings.
  auto on_model_changed = [this] {
    window()._on_text_change(model_text, false);
    return std::string();
  };
  auto on_data_changed = [this] {
    window()._on_text_change(data_text, true);
    return std::string();
  };
  bind_key(ip, model_text, "<KeyRelease>", on_model_changed);
  bind_key(ip, model_text, "<ButtonRelease-1>", on_model_changed);
  // The "break" from select_all keeps the text class binding for Ctrl+A from running afterwards.
  bind_key(ip, model_text, "<Control-Key-a>", [this] { return _select_all_model(); });

  data_frame = tk::make(ip, "ttk::frame", ip.child_path(editor_notebook.path(), "data"),
                        {"-style", "Editor.TFrame"});
  data_text = make_editor(window(), data_frame);
  bind_key(ip, data_text, "<KeyRelease>", on_data_changed);
  bind_key(ip, data_text, "<ButtonRelease-1>", on_data_changed);
  bind_key(ip, data_text, "<Control-Key-a>", [this] { return _select_all_data(); });

  // The undo and redo keys, in both editors.
  auto undo_shortcut = [this] { return window()._undo_shortcut(); };
  auto redo_shortcut = [this] { return window()._redo_shortcut(); };
  // Redo is bound under both cases of Z so the Shift combination matches whichever keysym is
  // reported.
  std::vector<std::pair<const char*, std::function<std::string()>>> history_keys = {
      {"<Control-z>", undo_shortcut},
      {"<Control-Shift-Z>", redo_shortcut},
      {"<Control-Shift-z>", redo_shortcut}};
#ifdef __APPLE__
  std::vector<std::pair<const char*, std::function<std::string()>>> command_keys = {
      {"<Command-z>", undo_shortcut}, {"<Command-Shift-Z>", redo_shortcut}};
#else
  // Off macOS the Command list is empty, so the loop below binds only the Control keys.
  std::vector<std::pair<const char*, std::function<std::string()>>> command_keys;
#endif
  // Every key of both lists goes on both editors, so the shortcuts work whichever editor has
  // focus.
  for (const auto& keys : {history_keys, command_keys})
    for (const tk::Widget* editor : {&model_text, &data_text})
      for (const auto& [sequence, fn] : keys) bind_key(ip, *editor, sequence, fn);

  // Model is added first and so is tab 0, which selected_kind reads as the model editor.
  editor_notebook.call({"add", model_frame.path(), "-text", "Model"});
  editor_notebook.call({"add", data_frame.path(), "-text", "Data"});
  ip.bind(editor_notebook.path(), "<<NotebookTabChanged>>",
          [this](const std::vector<std::string>&) {
            on_tab_changed();
            return std::string();
          });
  editor_frame = frame;
}

// Focus moves to the selected tab's editor, then its highlighting, told by is_data which text it
// holds, and the caret position are refreshed.
void EditorsPart::on_tab_changed() {
  const editors::EditorKind& kind = editors::selected_kind(window());
  const tk::Widget& editor = kind.widget(window());
  tk_->call({"focus", editor.path()});
  window().highlight(editor, kind.is_data);
  window()._update_caret_position(editor);
}

tk::Widget EditorsPart::_get_active_editor() {
  // Any std::exception from the tab query yields the model editor instead of reaching the caller.
  try {
    return editors::selected_kind(window()).widget(window());
  } catch (const std::exception&) {
    return model_text;
  }
}

tk::Widget EditorsPart::_get_active_text_widget() {
  // A focused editor wins over the selected tab; the tab decides only when neither has focus, and
  // a failed tab query there passes to the caller.
  std::string focused;
  try {
    focused = tk_->call({"focus"});
  } catch (const tk::TclError&) {
    // No focus to be had: the selected tab decides.
  }
  if (focused == model_text.path()) return model_text;
  if (focused == data_text.path()) return data_text;
  return editors::selected_kind(window()).widget(window());
}

namespace {

std::string select_all(const tk::Widget& editor) {
  // Selects from 1.0 to end, puts the cursor at the start and scrolls it into view.
  editor.call({"tag", "add", "sel", "1.0", "end"});
  editor.call({"mark", "set", "insert", "1.0"});
  editor.call({"see", "insert"});
  return "break";
}

}  // namespace

std::string EditorsPart::_select_all_model() {
  return select_all(model_text);
}

std::string EditorsPart::_select_all_data() {
  return select_all(data_text);
}
