// Offering unsaved editor text for saving before a command would drop it.
#include "editors/unsaved_changes.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "editors/file_text.hpp"
#include "tk/dialogs.hpp"

namespace editors {

bool has_unsaved_text(VUZOVU& w, const EditorKind& kind) {
  const std::string text = base::rstrip_newlines(editor_text(kind.widget(w)));
  const std::optional<std::string>& path = kind.file(w);
  if (!path || path->empty()) return !text.empty();
  try {
    return base::rstrip_newlines(read_text_file(*path)) != text;
  } catch (const base::Error&) {
    // The file is gone or unreadable: the editor's text is on disk nowhere.
    return !text.empty();
  }
}

namespace {

std::string name_of(VUZOVU& w, const EditorKind& kind) {
  const std::optional<std::string>& path = kind.file(w);
  return path && !path->empty() ? base::basename(*path) : std::string(kind.tab_name);
}

}  // namespace

bool settle_unsaved_changes(VUZOVU& w, std::initializer_list<const EditorKind*> kinds) {
  for (const EditorKind* kind : kinds) {
    if (!has_unsaved_text(w, *kind)) continue;
    const std::string answer =
        tk::tk_dialog(w.interp(), {"tk_messageBox", "-title", "Unsaved Changes", "-message",
                                   "Save changes to " + name_of(w, *kind) + "?", "-detail",
                                   "Yes saves them, No discards them, Cancel goes back to editing.",
                                   "-icon", "warning", "-type", "yesnocancel", "-default", "yes"});
    if (answer == "no") continue;
    if (answer != "yes") return false;
    const std::optional<std::string>& path = kind->file(w);
    if (!save_editor(w, *kind, !path || path->empty())) return false;
  }
  return true;
}

}  // namespace editors
