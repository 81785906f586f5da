// Least forms of the lock, the menu bar, the shortcuts and the font size, enough for the
// window to start, work and close.
#include "velda/velda_ide_bootstrap.hpp"

// True only when no operation is recorded; unlike the full lock it shows no message or dialog, and
// the label goes unused.
bool VUZOVU::_ensure_no_active_operation(const std::string&) {
  return !_active_operation;
}

// Fills the same fields as the full lock, but no listener is told that an operation now runs.
OperationPtr VUZOVU::_start_foreground_operation(const OperationStart& s) {
  if (!_ensure_no_active_operation(s.label)) return nullptr;
  auto op = std::make_shared<ForegroundOperation>();
  op->kind = s.kind;
  op->label = s.label;
  op->session_id = _clear_output(s.header);
  op->solver_choice = s.solver_choice;
  op->model_file = s.model_file;
  op->data_file = s.data_file;
  op->explain_after_solve = s.explain_after_solve;
  _active_operation = op;
  status_var.set(s.status);
  return op;
}

void VUZOVU::_finish_foreground_operation(const OperationPtr& operation) {
  // The same stale check as the full lock: only the operation still recorded releases it.
  if (operation && operation == _active_operation) _active_operation.reset();
}

void VUZOVU::_set_editors_locked(bool) {}
void VUZOVU::_refresh_foreground_operation_ui() {}
void VUZOVU::interrupt_active_operation() {}

// The bar holds only File > Exit, Solve and GenAI; Exit calls _on_close directly, without offering
// unsaved text for saving.
void VUZOVU::_setup_menu() {
  tk::Interp& ip = *tk_;
  menubar = tk::make(ip, "menu", ".menubar");
  tk::Widget file_menu = tk::make(ip, "menu", ".menubar.file", {"-tearoff", 0});
  file_menu.call({"add", "command", "-label", "Exit", "-command",
                  ip.command([this](const std::vector<std::string>&) {
                    _on_close();
                    return std::string();
                  })});
  menubar.call({"add", "cascade", "-label", "File", "-menu", file_menu.path()});
  run_menu = tk::make(ip, "menu", ".menubar.run", {"-tearoff", 0});
  // Carries the label that the Solve/Stop entry lookup searches for.
  run_menu.call({"add", "command", "-label", "Solve Model"});
  menubar.call({"add", "cascade", "-label", "Solve", "-menu", run_menu.path()});
  genai_menu = tk::make(ip, "menu", ".menubar.genai", {"-tearoff", 0});
  menubar.call({"add", "cascade", "-label", "GenAI", "-menu", genai_menu.path()});
  ip.call({".", "configure", "-menu", menubar.path()});
}

// Always Ctrl, whatever the platform; for example ("Z", true) gives "Ctrl+Shift+Z".
std::string VUZOVU::_accel(const std::string& key, bool shift) const {
  return std::string("Ctrl+") + (shift ? "Shift+" : "") + key;
}
void VUZOVU::_set_run_menu_running(bool) {}
void VUZOVU::_bind_shortcuts() {}
void VUZOVU::_change_font_size(int) {}
std::function<void()> VUZOVU::_make_change_font_cmd(int size) {
  return [this, size] { _change_font_size(size); };
}
void VUZOVU::show_about() {}
void VUZOVU::_open_url(const std::string&) {}
