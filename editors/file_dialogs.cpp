/*
 * Wraps Tk's open, save and error dialogs, turning FileTypes pairs into the list of label and
 * pattern rows their -filetypes option takes.
 */
#include "editors/file_dialogs.hpp"

#include "tk/dialogs.hpp"

namespace editors {

namespace {

tk::Obj file_types(const FileTypes& types) {
  std::vector<tk::Obj> rows;
  // Each pair becomes one two-element row, such as Model files with *.mod.
  for (const auto& [label, pattern] : types) rows.push_back(tk::Obj{label, pattern});
  return tk::Obj(rows);
}

}  // namespace

std::string ask_open_path(tk::Interp& ip, const FileTypes& types) {
  return tk::tk_dialog(ip, {"tk_getOpenFile", "-filetypes", file_types(types)});
}

std::string ask_save_path(tk::Interp& ip, const std::string& default_extension,
                          const FileTypes& types) {
  return tk::tk_dialog(ip, {"tk_getSaveFile", "-defaultextension", default_extension, "-filetypes",
                            file_types(types)});
}

void show_error(tk::Interp& ip, const std::string& title, const std::string& message) {
  // An error box with only an OK button, so its answer is not used.
  tk::tk_dialog(
      ip, {"tk_messageBox", "-title", title, "-message", message, "-icon", "error", "-type", "ok"});
}

}  // namespace editors
