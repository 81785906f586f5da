// The history list's context menu: the right click that selects a row and posts the menu,
// and the menu's entries, enabled by whether the row's session has a snapshot.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

// Selects the row nearest the click so the menu acts on it, remembers that index as the fallback
// for _get_selected_request_session_id, fills the menu for the row's session and posts it at the
// root coordinates. The menu's grab is released on both normal and exceptional exit; a failing
// release is logged, not thrown.
void SessionsPart::_on_request_right_click(int y, int x_root, int y_root) {
  tk::Interp& ip = *tk_;
  auto release_grab = [&] {
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      ip.call({"grab", "release", request_context_menu.path()});
    });
  };
  try {
    const int index = std::stoi(request_listbox.call({"nearest", y}));
    // Clearing first leaves the clicked row as the only selected one.
    request_listbox.call({"selection", "clear", 0, "end"});
    if (index >= 0) {
      request_listbox.call({"selection", "set", index});
      request_listbox.call({"activate", index});
      _last_request_popup_index = index;
    } else {
      // A negative index drops the remembered row, so no earlier row is used as the fallback.
      _last_request_popup_index.reset();
    }
    _populate_request_context_menu(_get_selected_request_session_id());
    ip.call({"tk_popup", request_context_menu.path(), x_root, y_root});
  } catch (...) {
    release_grab();
    throw;
  }
  release_grab();
}

// Tcl commands for the entries are made once, on the first call (an empty preview means none yet),
// and reused, so repeated right clicks register no new ones. The menu is rebuilt each time:
// Preview, Diff and Restore are enabled only when the session's artifacts hold model_text or
// data_text; Change label and Delete entry always are.
void SessionsPart::_populate_request_context_menu(const std::optional<std::string>& session_id) {
  tk::Interp& ip = *tk_;
  if (_request_menu_commands.preview.empty()) {
    auto menu_command = [&ip, this](void (SessionsPart::*fn)()) {
      return ip.command([this, fn](const std::vector<std::string>&) {
        (this->*fn)();
        return std::string();
      });
    };
    _request_menu_commands = {menu_command(&SessionsPart::_show_session_model_preview),
                              menu_command(&SessionsPart::_show_session_model_diff),
                              menu_command(&SessionsPart::_restore_session_model),
                              menu_command(&SessionsPart::_rename_selected_request),
                              menu_command(&SessionsPart::_delete_selected_request)};
  }
  try {
    // A failing delete is logged and the menu is still built, so the entries are added either way.
    request_context_menu.call({"delete", 0, "end"});
  } catch (const tk::TclError& failure) {
    base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
  }
  const Json record = _get_output_session_artifacts(session_id);
  const char* state =
      (record.contains("model_text") || record.contains("data_text")) ? "normal" : "disabled";
  const RequestMenuCommands& c = _request_menu_commands;
  for (const auto& [label, command] :
       {std::pair{"Preview", c.preview}, {"Diff", c.diff}, {"Restore", c.restore}})
    request_context_menu.call(
        {"add", "command", "-label", label, "-command", command, "-state", state});
  request_context_menu.call({"add", "separator"});
  request_context_menu.call({"add", "command", "-label", "Change label", "-command", c.relabel});
  request_context_menu.call({"add", "command", "-label", "Delete entry", "-command", c.remove});
}
