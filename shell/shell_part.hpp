#pragma once
// The shell's part of the main window: settings file, close, the foreground-operation lock,
// status bar, pane tree, menu bar, shortcuts, font size, About and Help.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tk/vars.hpp"
#include "tk/widget.hpp"
#include "velda/window_core.hpp"
#include "velda/window_records.hpp"

class VUZOVU;

class ShellPart : public virtual WindowCore {
 public:
  ShellPart() = default;
  ShellPart(const ShellPart&) = delete;
  ShellPart& operator=(const ShellPart&) = delete;

  // The whole window this part belongs to, for what the other areas hold.
  VUZOVU& window();
  const VUZOVU& window() const;
  // --- Shell: shared state created by the constructor ---
  bool debug = false;
  int current_font_size = 12;
  std::string editor_font_family;
  std::string interface_font_family;
  std::string interface_button_font = "TkDefaultFont";
  tk::StringVar solver;
  OperationPtr _active_operation;
  std::string _config_path;
  tk::BooleanVar verbose_llm_var;
  tk::IntVar font_size_var;

  // --- Shell: settings file ---
  void _init_settings_storage();
  Json _load_settings();
  void _save_settings();
  // The settings file could not be read: it is moved aside before the next write.
  bool _settings_file_unreadable = false;
  // Tells on standard error and in the status bar where an unreadable file was kept.
  void _report_file_moved_aside(const std::string& name, const std::string& aside);

  // --- Shell: close ---
  void _on_close();
  // The close request is asking about unsaved text now: another request waits for its answer.
  bool _close_request_asking = false;
  // A close request came while a dialog waited for its answer: the dialogs are being ended and
  // the close comes once they have returned.
  bool _close_waits_for_dialogs = false;

  // --- Shell: foreground-operation lock ---
  bool _ensure_no_active_operation(const std::string& requested_label);
  using OperationStart = ::OperationStart;
  OperationPtr _start_foreground_operation(const OperationStart& start);
  void _finish_foreground_operation(const OperationPtr& operation);
  // Tells every listener of the core whether an operation runs now.
  void _refresh_foreground_operation_ui();
  void interrupt_active_operation();

  // --- Shell: status bar ---
  tk::StringVar status_message_var;
  tk::StringVar status_syntax_var;
  tk::StringVar status_caret_var;
  tk::StringVar status_solver_var;
  tk::StringVar status_genai_var;
  tk::StringVar status_runtime_var;
  StatusVarProxy status_var;
  tk::Widget status_bar;
  std::vector<tk::Widget> status_bar_labels;
  void _setup_status_bar();
  void _set_status_message(const std::string& message);
  void _refresh_status_context();

  // --- Shell: pane tree ---
  tk::Widget editor_output_paned;
  tk::Widget top_row_paned;
  tk::Widget bottom_row_paned;
  void _setup_panes();

  // --- Shell: menu bar ---
  tk::Widget menubar;
  tk::Widget run_menu;
  tk::Widget genai_menu;
  void _setup_menu();
  std::string _accel(const std::string& key) const;
  std::optional<int> _find_run_stop_menu_index();
  void _set_run_menu_running(bool running);
  std::string _run_model_command;  // Tcl commands of the Solve/Stop entry's two states
  std::string _stop_model_command;

  // --- Shell: shortcuts ---
  void _bind_shortcuts();
  std::string _new_model_shortcut();
  std::string _run_model_shortcut();
  std::string _genai_generate_shortcut();
  std::string _genai_feedback_shortcut();
  std::string _genai_solve_and_explain_shortcut();
  std::string _find_shortcut();
  std::string _undo_shortcut();
  std::string _redo_shortcut();

  // --- Shell: font size, About, Help ---
  void _change_font_size(int size);
  std::function<void()> _make_change_font_cmd(int size);
  void show_about();
  void _open_url(const std::string& url);

 protected:
  ~ShellPart() = default;
};
