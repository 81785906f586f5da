// Asking before a command writes an editor over another program's change to its file.
#include "editors/outside_changes.hpp"

#include "base/paths.hpp"
#include "base/text.hpp"
#include "editors/file_binding.hpp"
#include "editors/file_text.hpp"
#include "editors/unsaved_changes.hpp"
#include "tk/dialogs.hpp"

namespace editors {

bool loses_outside_change(VUZOVU& w, const EditorWrite& write) {
  const std::optional<std::string>& bound = write.kind->file(w);
  if (!bound || bound->empty() || *bound != write.path) return false;
  if (!base::exists(write.path)) return false;
  // The common case costs one status read: the file is as the window left it.
  const std::optional<FileText>& noted = noted_file_text(w, *write.kind);
  if (as_left(noted, write.path)) return false;
  // Its status changed. A file that already holds the text is checked first: a byte
  // comparison, when the sizes agree, costs far less than reading the file as text.
  if (file_holds_exactly(write.path, write.text)) return false;
  // Changed by another program when it no longer holds what the window last noted for it, and
  // lost when it does not hold the text about to be written either.
  if (!noted || noted->path != write.path) return false;
  const std::optional<std::string> now = file_text_now(write.path);
  return now != noted->text && now != base::rstrip_newlines(write.text);
}

bool ask_to_write_over(VUZOVU& w, const EditorKind& kind, const std::string& path,
                       const std::string& command) {
  const std::string name = base::basename(path);
  const std::string detail =
      (command.empty() ? std::string("Going on") : command) + " would write the " + kind.tab_name +
      " editor's text over that change. OK writes it; Cancel leaves " + name + " as it is.";
  return tk::tk_dialog(w.interp(), {"tk_messageBox", "-title", "Changed on Disk", "-message",
                                    name + " was changed by another program since it was opened.",
                                    "-detail", detail, "-icon", "warning", "-type", "okcancel",
                                    "-default", "cancel"}) == "ok";
}

bool confirm_outside_changes(VUZOVU& w, const std::vector<EditorWrite>& writes,
                             const std::string& command) {
  for (const EditorWrite& write : writes)
    if (loses_outside_change(w, write) && !ask_to_write_over(w, *write.kind, write.path, command))
      return false;
  return true;
}

}  // namespace editors
