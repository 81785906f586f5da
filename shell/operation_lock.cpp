// The foreground-operation lock: at most one solve, Generate or Ask request runs at a time.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

bool ShellPart::_ensure_no_active_operation(const std::string& requested_label) {
  // A local copy of the pointer keeps the running operation alive while its label is read.
  OperationPtr running = _active_operation;
  if (!running) return true;
  // For example: "Solve is already running. Wait for it to finish before starting Generate."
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

OperationPtr ShellPart::_start_foreground_operation(const OperationStart& start) {
  if (!_ensure_no_active_operation(start.label)) return nullptr;
  // The output panel is cleared first; what it gives back becomes the session id that later output
  // of this operation is tied to.
  std::string session_id = window()._clear_output(start.header);
  auto operation = std::make_shared<ForegroundOperation>();
  operation->kind = start.kind;
  operation->label = start.label;
  operation->session_id = session_id;
  operation->solver_choice = start.solver_choice;
  operation->model_file = start.model_file;
  operation->data_file = start.data_file;
  operation->explain_after_solve = start.explain_after_solve;
  // Recorded before the refresh so that every listener is told true.
  _active_operation = operation;
  status_var.set(start.status);
  _refresh_foreground_operation_ui();
  return operation;
}

void ShellPart::_finish_foreground_operation(const OperationPtr& operation) {
  if (!operation) return;
  // A stale operation, already finished or interrupted and replaced, does nothing here, so a late
  // finish cannot release a newer operation's lock.
  if (_active_operation != operation) return;
  _active_operation.reset();
  _refresh_foreground_operation_ui();
}

void ShellPart::_refresh_foreground_operation_ui() {
  const bool running = _active_operation != nullptr;
  for (const auto& listener : _operation_listeners) listener(running);
}

void ShellPart::interrupt_active_operation() {
  OperationPtr running = _active_operation;
  if (!running) return;
  // A solve whose solver is alive is handed to stop_model, and the lock is not released here.
  if (running->kind == "solve" && window()._solver_alive()) {
    window().stop_model();
    return;
  }
  // Any other operation is flagged and its job cancelled, and the lock is released at once.
  running->cancel_requested = true;
  running->job.cancel();  // its transfers and any solve it started stop too
  window()._append_output("\nOperation interrupted by user.\n", running->session_id);
  status_var.set(running->label + " interrupted.");
  _finish_foreground_operation(running);
}
