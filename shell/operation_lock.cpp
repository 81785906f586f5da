// The foreground-operation lock: at most one solve, Generate or Ask request runs at a time.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

bool VUZOVU::_ensure_no_active_operation(const std::string& requested_label) {
  OperationPtr running = _active_operation;
  if (!running) return true;
  std::string message = running->label +
                        " is already running. Wait for it to finish before starting " +
                        requested_label + ".";
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { status_var.set(message); });
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    shell::tk_dialog(*tk_, {"tk_messageBox", "-title", requested_label, "-message", message,
                            "-icon", "info", "-type", "ok"});
  });
  return false;
}

OperationPtr VUZOVU::_start_foreground_operation(const OperationStart& start) {
  if (!_ensure_no_active_operation(start.label)) return nullptr;
  std::string session_id = _clear_output(start.header);
  auto operation = std::make_shared<ForegroundOperation>();
  operation->kind = start.kind;
  operation->label = start.label;
  operation->session_id = session_id;
  operation->solver_choice = start.solver_choice;
  operation->model_file = start.model_file;
  operation->data_file = start.data_file;
  operation->explain_after_solve = start.explain_after_solve;
  _active_operation = operation;
  status_var.set(start.status);
  _refresh_foreground_operation_ui();
  return operation;
}

void VUZOVU::_finish_foreground_operation(const OperationPtr& operation) {
  if (!operation) return;
  if (_active_operation != operation) return;
  _active_operation.reset();
  _refresh_foreground_operation_ui();
}

void VUZOVU::_set_editors_locked(bool locked) {
  const char* wanted = locked ? "disabled" : "normal";
  for (const tk::Widget* editor : {&model_text, &data_text}) {
    if (editor->empty()) continue;
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      if (editor->cget("-state") != wanted) editor->configure({"-state", wanted});
    });
  }
}

void VUZOVU::_refresh_foreground_operation_ui() {
  _set_editors_locked(_active_operation != nullptr);

  if (_genai_loading && _genai_provider_models.empty()) {
    // Discovery has delivered nothing yet: a placeholder, plus the way to interrupt.
    if (genai_menu.empty()) return;
    base::carry_on(base::log::WINDOW_CHANNEL, [&] { genai_menu.call({"delete", 0, "end"}); });
    try {
      genai_menu.call({"add", "command", "-label", "Loading models...", "-state", "disabled"});
      if (OperationPtr running = _active_operation) {
        if (_interrupt_command.empty())
          _interrupt_command = tk_->command(
              [this](const std::vector<std::string>&) {
                interrupt_active_operation();
                return std::string();
              },
              "interrupt");
        genai_menu.call({"add", "separator"});
        genai_menu.call({"add", "command", "-label", "Interrupt " + running->label, "-command",
                         _interrupt_command});
      }
      menubar.call({"entryconfigure", "GenAI", "-state", "normal"});
    } catch (const std::exception& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
    return;
  }

  if (!genai_menu.empty())
    _populate_genai_model_menus(_genai_provider_models.is_null() ? Json::object()
                                                                 : _genai_provider_models);
  _refresh_genai_panel_state();
}

void VUZOVU::interrupt_active_operation() {
  OperationPtr running = _active_operation;
  if (!running) return;
  if (running->kind == "solve" && _solver_alive()) {
    stop_model();
    return;
  }
  running->cancel_requested = true;
  running->job.cancel();  // its transfers and any solve it started stop too
  _append_output("\nOperation interrupted by user.\n", running->session_id);
  status_var.set(running->label + " interrupted.");
  _finish_foreground_operation(running);
}
