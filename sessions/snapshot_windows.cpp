// The "Preview" and "Diff" windows of a history entry: its snapshot's texts, one notebook tab
// per text, shown plain or compared with the editors.
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

enum class SnapshotView { Preview, Diff };

void show_snapshot_window(VUZOVU& win, SnapshotView view) {
  tk::Interp& ip = win.interp();
  const Json record = win._get_output_session_artifacts(win._get_selected_request_session_id());
  struct Part {
    const char* title;
    const char* field;
    tk::Widget editor;
  };
  const Part parts[] = {{"Model", "model_text", win.model_text},
                        {"Data", "data_text", win.data_text}};
  if (!record.contains("model_text") && !record.contains("data_text")) {
    shell::tk_dialog(ip, {"tk_messageBox", "-title", "Models", "-message",
                          "No saved model/data pair is associated with the selected session.",
                          "-icon", "info", "-type", "ok"});
    return;
  }
  try {
    tk::Widget window = tk::make(ip, "toplevel", ip.child_path(".", "snapshot"));
    ip.call({"wm", "title", window.path(),
             view == SnapshotView::Diff ? "Diff Against Current Model" : "Preview Session Model"});
    ip.call({"wm", "geometry", window.path(), "980x700"});
    ip.call({"wm", "transient", window.path(), "."});
    ip.call({"grid", "rowconfigure", window.path(), 0, "-weight", 1});
    ip.call({"grid", "columnconfigure", window.path(), 0, "-weight", 1});
    tk::Widget notebook = tk::make(ip, "ttk::notebook", window.path() + ".notebook");
    ip.call({"grid", notebook.path(), "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", 10,
             "-pady", tk::Obj{10, 8}});

    // Both sides are compared without their trailing newlines: the snapshot was stored without
    // them, and a Tk text always holds one after its last line.
    std::string current[2];
    if (view == SnapshotView::Diff)
      for (int i = 0; i < 2; ++i)
        current[i] = base::rstrip_newlines(parts[i].editor.call({"get", "1.0", "end"}));

    for (int i = 0; i < 2; ++i) {
      if (!record.contains(parts[i].field)) continue;
      const std::string snapshot = base::str(record[parts[i].field]);
      tk::Widget page = tk::make(ip, "ttk::frame", ip.child_path(notebook.path(), "page"),
                                 {"-padding", tk::Obj{0, 0, 0, 0}});
      tk::Widget text = win._create_diff_preview_text(page);
      if (view == SnapshotView::Diff) {
        win._populate_diff_preview_text(text, base::rstrip_newlines(snapshot), current[i]);
      } else {
        text.configure({"-state", "normal"});
        text.call({"delete", "1.0", "end"});
        text.call({"insert", "end", snapshot});
        text.configure({"-state", "disabled"});
      }
      notebook.call({"add", page.path(), "-text", parts[i].title});
    }

    tk::make(ip, "ttk::button", window.path() + ".close",
             {"-text", "Close", "-command", tk::list({"destroy", window.path()})});
    ip.call({"grid", window.path() + ".close", "-row", 1, "-column", 0, "-sticky", "e", "-padx", 10,
             "-pady", tk::Obj{0, 10}});
  } catch (const std::exception&) {
    // A window that could not be finished stays as far as it was built.
  }
}

}  // namespace

void SessionsPart::_show_session_model_preview() {
  show_snapshot_window(window(), SnapshotView::Preview);
}

void SessionsPart::_show_session_model_diff() {
  show_snapshot_window(window(), SnapshotView::Diff);
}
