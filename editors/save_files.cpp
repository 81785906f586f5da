// Save and Save As of the model and data editors, and the two dispatchers on the selected tab.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "editors/editor_kinds.hpp"
#include "editors/file_binding.hpp"
#include "editors/file_text.hpp"
#include "editors/outside_changes.hpp"

namespace editors {

// Save keeps the line feeds a user left at the end of the model; Save of the data and both
// Save As drop every line feed at the end.
bool save_editor(VUZOVU& w, const EditorKind& kind, bool save_as, bool outside_change_asked) {
  tk::Interp& ip = w.interp();
  std::optional<std::string>& bound = kind.file(w);
  std::string path = bound.value_or("");
  if (save_as || path.empty()) {
    path = editors::ask_save_path(ip, kind.extension, kind.dialog_types());
    if (path.empty()) return false;
  }
  const tk::Widget& editor = kind.widget(w);
  std::string text = save_as || kind.is_data ? editors::editor_text_stripped(editor)
                                             : editors::editor_text(editor, "end-1c");
  // The file's status as the check below judges it: a save that finds another (another
  // program wrote the file since) writes nothing and asks again.
  std::optional<base::FileStatus> expected = base::file_status(path);
  if (!outside_change_asked &&
      !confirm_outside_changes(w, {{&kind, path, text}}, save_as ? "Save As" : "Save"))
    return false;
  // The path is bound only once the text is on disk, so a failed save never leaves the
  // editor bound to a file that does not hold its text. The file is replaced whole where a new
  // file can take its place, and written in place elsewhere, its old text kept in a copy until
  // the new text is whole. A failure part-way leaves the file as it was, or says that it is
  // incomplete and names that copy; a kill part-way leaves the old text in one of the two.
  // A write by another program during a save in place, before its first byte, stops it the
  // same way; one after it is told in the error box.
  base::FileStatus written;
  while (true) {
    try {
      written = base::replace_user_file(path, text, expected);
      break;
    } catch (const base::ChangedDuringSave&) {
      if (!ask_to_write_over(w, kind, path, save_as ? "Save As" : "Save")) return false;
      expected = base::file_status(path);
    } catch (const std::exception& e) {
      editors::show_error(ip, "Save Error", "Failed to save the file: " + std::string(e.what()));
      return false;
    }
  }
  bound = path;
  note_file_text(w, kind, path, std::move(text), written);
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { editors::title_tab(w, kind); });
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { w._save_session(); });
  return true;
}

}  // namespace editors

void EditorsPart::save_model() {
  editors::save_editor(window(), editors::MODEL_EDITOR, false);
}

void EditorsPart::save_data() {
  editors::save_editor(window(), editors::DATA_EDITOR, false);
}

void EditorsPart::save_model_as() {
  editors::save_editor(window(), editors::MODEL_EDITOR, true);
}

void EditorsPart::save_data_as() {
  editors::save_editor(window(), editors::DATA_EDITOR, true);
}

std::string EditorsPart::save_current_buffer() {
  try {
    editors::save_editor(window(), editors::selected_kind(window()), false);
  } catch (const std::exception&) {
    save_model();
    save_data();
  }
  return "break";
}

void EditorsPart::save_current_buffer_as() {
  base::carry_on(base::log::WINDOW_CHANNEL,
                 [&] { editors::save_editor(window(), editors::selected_kind(window()), true); });
}
