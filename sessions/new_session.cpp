// "New Session": empties the editors and the whole history and removes the session file.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "editors/file_text.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

void log_failure(const std::string& message, const std::exception& e) {
  base::log::get("velda.velda_ide_bootstrap")
      .error(message + "\n" + base::trace_text(e, {"new_session"}));
}

// Each clearing step stands alone: its failure is logged and the next step runs.
template <typename Fn>
void guarded_step(Fn&& fn) {
  base::carry_on(base::log::WINDOW_CHANNEL, std::forward<Fn>(fn));
}

}  // namespace

void SessionsPart::new_session() {
  tk::Interp& ip = *tk_;
  if (!window()._ensure_no_active_operation("New Session")) return;
  if (shell::tk_dialog(ip,
                       {"tk_messageBox", "-title", "New Session", "-message",
                        "Are you sure you want to proceed? This will clear the current editors and "
                        "session history.",
                        "-icon", "question", "-type", "yesno"}) != "yes")
    return;
  // A history still loading arrives first, so it is cleared with the rest and its editors'
  // files are not bound after they were emptied.
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { _complete_session_load(); });
  try {
    guarded_step([&] { editors::replace_editor_text(window().model_text, ""); });
    guarded_step([&] { editors::replace_editor_text(window().data_text, ""); });
    window().model_file.reset();
    window().data_file.reset();
    guarded_step([&] {
      window().editor_notebook.call({"tab", window().model_frame.path(), "-text", "Model"});
      window().editor_notebook.call({"tab", window().data_frame.path(), "-text", "Data"});
      window().editor_notebook.call({"select", window().model_frame.path()});
    });
    guarded_step([&] {
      window().highlight(window().model_text, false);
      window().highlight(window().data_text, true);
      window()._update_caret_position(window().model_text);
    });
    // Emptied in place, so every holder of a table sees it empty.
    _output_history().clear();
    _output_session_ids().clear();
    _current_output_session_id.reset();
    _viewing_output_session_id.reset();
    try {
      _flush_session_save();  // a rewrite still pending would bring the file back
      const std::string path = _session_file_path();
      if (base::exists(path) && ::unlink(path.c_str()) != 0)
        throw base::IOError(std::string(std::strerror(errno)) + ": '" + path + "'");
    } catch (const std::exception& e) {
      log_failure("Failed to remove .velda_session file during new_session", e);
    }
    if (!request_listbox.empty()) guarded_step([&] { request_listbox.call({"delete", 0, "end"}); });
    guarded_step([&] {
      if (!output_text.exists()) return;
      output_text.configure({"-state", "normal"});
      output_text.call({"delete", "1.0", "end"});
      output_text.call({"insert", "end", "Session cleared.\n"});
      output_text.configure({"-state", "disabled"});
    });
    guarded_step([&] { window().status_var.set("Session cleared."); });
  } catch (const std::exception& e) {
    log_failure("Error while creating new session", e);
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      shell::tk_dialog(ip, {"tk_messageBox", "-title", "Session Error", "-message",
                            std::string("Failed to clear session: ") + e.what(), "-icon", "error",
                            "-type", "ok"});
    });
  }
}
