// Offering unsaved editor text for saving before a command would drop it.
#include "editors/unsaved_changes.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "editors/file_binding.hpp"
#include "editors/file_text.hpp"
#include "tk/dialogs.hpp"

namespace editors {

namespace {

// What the window last loaded from the editor's bound file or wrote to it; null when it is
// unbound or the window noted nothing for that file.
const FileText* noted_text(VUZOVU& w, const EditorKind& kind) {
  const std::optional<std::string>& path = kind.file(w);
  if (!path || path->empty()) return nullptr;
  const std::optional<FileText>& noted = noted_file_text(w, kind);
  if (!noted || noted->path != *path) return nullptr;
  return &*noted;
}

}  // namespace

std::optional<std::string> file_text_now(const std::string& path) {
  try {
    return base::rstrip_newlines(read_text_file(path));
  } catch (const base::Error&) {
    return std::nullopt;  // gone or unreadable: the caller counts it as not holding the text
  }
}

namespace {

std::string name_of(VUZOVU& w, const EditorKind& kind) {
  const std::optional<std::string>& path = kind.file(w);
  return path && !path->empty() ? base::basename(*path) : std::string(kind.tab_name);
}

}  // namespace

bool has_unsaved_text(VUZOVU& w, const EditorKind& kind) {
  const std::string text = base::rstrip_newlines(editor_text(kind.widget(w)));
  const std::optional<std::string>& path = kind.file(w);
  if (!path || path->empty()) return !text.empty();
  if (const FileText* noted = noted_text(w, kind)) return noted->text != text;
  const std::optional<std::string> on_disk = file_text_now(*path);
  return on_disk ? *on_disk != text : !text.empty();
}

bool changed_by_another_program(VUZOVU& w, const EditorKind& kind) {
  const FileText* noted = noted_text(w, kind);
  if (!noted) return false;
  // The common case costs one status read; only a file whose status changed is read.
  if (as_left(noted_file_text(w, kind), noted->path)) return false;
  return file_text_now(noted->path) != noted->text;
}

bool settle_unsaved_changes(VUZOVU& w, const std::vector<const EditorKind*>& kinds) {
  for (const EditorKind* kind : kinds) {
    if (!has_unsaved_text(w, *kind)) continue;
    const std::string name = name_of(w, *kind);
    const bool changed = changed_by_another_program(w, *kind);
    const std::string detail =
        changed ? name +
                      " was changed by another program since it was opened; Save writes "
                      "over that change."
                : "Yes saves them, No discards them, Cancel goes back to editing.";
    const std::string answer = tk::tk_dialog(
        w.interp(), {"tk_messageBox", "-title", "Unsaved Changes", "-message",
                     "Save changes to " + name + "?", "-detail", detail, "-icon", "warning",
                     "-type", "yesnocancel", "-default", changed ? "cancel" : "yes"});
    if (answer == "no") continue;
    if (answer != "yes") return false;
    const std::optional<std::string>& path = kind->file(w);
    // A change by another program was part of the question just answered.
    if (!save_editor(w, *kind, !path || path->empty(), changed)) return false;
  }
  return true;
}

}  // namespace editors
