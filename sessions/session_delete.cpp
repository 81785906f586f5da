// "Delete entry": removes one output session from the history, refusing the session of the
// running operation and asking first.
#include <algorithm>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void SessionsPart::_delete_selected_request() {
  tk::Interp& ip = *tk_;
  try {
    // The row the context menu was opened on is the fallback; a listbox selection, when there is
    // one, takes precedence.
    std::optional<int> index = _last_request_popup_index;
    tk::Obj selection = request_listbox.call_obj({"curselection"});
    const std::vector<std::string> items = tk::list_items(selection);
    if (!items.empty()) index = std::stoi(items[0]);
    // An index outside the id list, such as a stale popup index, ends the call without a dialog.
    if (!index || *index < 0 || *index >= static_cast<int>(_output_session_ids().size())) return;
    const std::string sid = _output_session_ids()[*index];

    // The session the active operation writes to is refused before the confirmation; a failure of
    // this info dialog is only logged.
    if (window()._active_operation && window()._active_operation->session_id == sid) {
      base::carry_on(base::log::WINDOW_CHANNEL, [&] {
        shell::tk_dialog(
            ip, {"tk_messageBox", "-title", "Delete Session", "-message",
                 "The active output session cannot be deleted while its operation is running.",
                 "-icon", "info", "-type", "ok"});
      });
      return;
    }
    // Any answer but "yes" leaves the history untouched.
    if (shell::tk_dialog(
            ip, {"tk_messageBox", "-title", "Delete Session", "-message",
                 "Delete the selected session?", "-icon", "question", "-type", "yesno"}) != "yes")
      return;

    // The id list, the history and both remembered ids change before the listbox, so a failing
    // listbox delete, which is logged, still leaves the session removed.
    _output_session_ids().erase(_output_session_ids().begin() + *index);
    _output_history().erase(sid);
    if (_current_output_session_id == sid) _current_output_session_id.reset();
    if (_viewing_output_session_id == sid) _viewing_output_session_id.reset();

    try {
      request_listbox.call({"delete", *index});
    } catch (const tk::TclError& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
    // The row count is re-read from the listbox. Deleting row 3 of 4 leaves 3 rows, and min(3, 2)
    // = 2 selects the new last row.
    const int rows = std::stoi(request_listbox.call({"size"}));
    if (rows > 0) {
      const int new_index = std::min(*index, rows - 1);
      request_listbox.call({"selection", "clear", 0, "end"});
      request_listbox.call({"selection", "set", new_index});
      request_listbox.call({"activate", new_index});
      // at() throws when the listbox and the id list disagree; the outer handler logs it.
      const std::string new_sid = _output_session_ids().at(new_index);
      _viewing_output_session_id = new_sid;
      _show_output_session(new_sid);
    } else {
      _viewing_output_session_id.reset();
      if (output_text.exists()) {
        output_text.configure({"-state", "normal"});
        output_text.call({"delete", "1.0", "end"});
        output_text.configure({"-state", "disabled"});
      }
      // No shown session rewrites the file now, so store the empty history here; otherwise
      // the deleted session would come back at the next start.
      _save_session();
    }
    window().status_var.set("Session deleted.");
  } catch (const std::exception& failure) {
    // Any std::exception above, Tk errors included, is logged and the remaining steps are skipped,
    // so the status text is not set.
    base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
  }
}
