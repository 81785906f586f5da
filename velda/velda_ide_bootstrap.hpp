#pragma once
// The program entry, the main window class VUZOVU, the module constants and the records that
// every area of the window shares.
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/text.hpp"
#include "base/time.hpp"
#include "highlight/line_tags.hpp"
#include "look/ttk_layout.hpp"
#include "sessions/stored_table.hpp"
#include "tk/interp.hpp"
#include "tk/jobs.hpp"
#include "tk/style.hpp"
#include "tk/vars.hpp"
#include "tk/widget.hpp"
#include "velda/genai/method_module.hpp"
#include "velda/genai/prompt_input.hpp"

using base::Json;

// ---- Module constants ----

inline constexpr const char* APP_NAME = "corvane";
inline constexpr const char* CONFIG_FILENAME = "settings.json";

// Marks an argument of _record_output_session_artifacts that was not given: the stored field
// is left unchanged. Equal to nothing but itself.
struct SessionArtifactUnset {
  bool operator==(const SessionArtifactUnset&) const = default;
};
inline constexpr SessionArtifactUnset SESSION_ARTIFACT_UNSET{};
using ArtifactArg = std::variant<SessionArtifactUnset, std::string>;

// Foreground colour of each token kind of the RIR lexers; each kind is also an editor tag.
// The order matters: a tag created later wins where ranges overlap.
inline constexpr std::array<std::pair<const char*, const char*>, 30> TOKEN_COLORS = {{
    {"DVAR", "#56b6c2"},
    {"INT", "#61afef"},
    {"FLOAT", "#61afef"},
    {"INT_POS", "#61afef"},
    {"FLOAT_POS", "#61afef"},
    {"BOOLEAN", "#e5c07b"},
    {"BOOLEAN_LITERAL", "#e5c07b"},
    {"RANGE", "#c678dd"},
    {"PARAM", "#e5c07b"},
    {"SET", "#e5c07b"},
    {"SUBJECT_TO", "#a1c181"},
    {"MINIMIZE", "#a1c181"},
    {"MAXIMIZE", "#a1c181"},
    {"SUM", "#a1c181"},
    {"FORALL", "#c678dd"},
    {"IN", "#c678dd"},
    {"LE", "#e06c75"},
    {"GE", "#e06c75"},
    {"EQ", "#e06c75"},
    {"NEQ", "#e06c75"},
    {"NUMBER", "#d19a66"},
    {"NAME", "#abb2bf"},
    {"ELLIPSIS", "#5c6370"},
    {"DOTDOT", "#5c6370"},
    {"DOT", "#5c6370"},
    {"STRING_LITERAL", "#98c379"},
    {"STRING", "#98c379"},
    {"UMINUS", "#e06c75"},
    {"TUPLE", "#c678dd"},
    {"COMMENT", "#5c6370"},
}};

// The image facility that loads the PNG window icon. Tk 8.6 reads PNG itself, so both are
// present in this build; bind_image_facility keeps the branch for a missing one.
struct ImageFacility {
  bool image = true;     // loading an image file
  bool image_tk = true;  // turning it into a Tk photo image
};
extern ImageFacility PILImage;
// Binds the facility; when either part is missing, both are off and a hint is printed.
void bind_image_facility(bool image_present, bool image_tk_present);

// ---- Records ----

// The one running foreground operation (a solve, a generation or an Ask request). Told
// apart by identity only: hold it by shared_ptr and compare pointers.
struct ForegroundOperation {
  std::string kind;
  std::string label;
  std::string session_id;
  std::optional<std::string> solver_choice;
  std::optional<std::string> model_file;
  std::optional<std::string> data_file;
  bool explain_after_solve = false;
  std::atomic<bool> cancel_requested{false};
  tk::Job job;  // the background job working for it, cancelled by an interrupt (Tk thread)
};
using OperationPtr = std::shared_ptr<ForegroundOperation>;

// Gives the status bar's message segment the set/get interface of a Tk string variable.
class StatusVarProxy {
 public:
  StatusVarProxy() = default;
  StatusVarProxy(std::function<void(const std::string&)> setter,
                 std::function<std::string()> getter)
      : _setter(std::move(setter)), _getter(std::move(getter)) {}
  void set(const std::string& value) const { _setter(value); }
  std::string get() const { return _getter(); }
  bool empty() const { return !_setter; }

 private:
  std::function<void(const std::string&)> _setter;
  std::function<std::string()> _getter;
};

// A GenAI prompt payload: a text, or a mapping with "text" and "images" (each a "path").
using PromptInput = velda::genai::PromptInput;

class SolverProcess;  // the running solve's child process and its pipe (runs/)
namespace runs {
struct SolverOutcome;  // what the child's message and wait status came to (runs/)
}
namespace genai {
struct RequestCall;  // what a GenAI request's worker is given (genai/request_plumbing.hpp)
struct Failure;      // a request's failure as it is shown
}  // namespace genai
namespace sessions {
class SessionWriter;  // rewrites the session file off the window's thread (sessions/)
struct SessionState;  // what one rewrite writes (sessions/)
}  // namespace sessions
namespace find {
class TextMirror;  // an editor's text kept for the searches (find/)
}  // namespace find
namespace look {
struct ThemeColors;  // one theme's colour table (look/)
}

// ---- The main window ----

class VUZOVU {
 public:
  explicit VUZOVU(bool debug = false);
  ~VUZOVU();
  VUZOVU(const VUZOVU&) = delete;
  VUZOVU& operator=(const VUZOVU&) = delete;

  tk::Interp& interp() { return *tk_; }
  void mainloop() { tk_->mainloop(); }
  // Whether the window has been destroyed by the close handler.
  bool destroyed() const { return _destroyed; }

  // --- Tk root (owned first, destroyed last) ---
  std::unique_ptr<tk::Interp> tk_;
  // Every background job of the window; closed (cancelled and joined) before the
  // interpreter goes.
  tk::Jobs _jobs;

  // --- Shell: shared state created by the constructor ---
  bool debug = false;
  std::optional<std::string> model_file;
  std::optional<std::string> data_file;
  int current_font_size = 12;
  std::string editor_font_family;
  std::string interface_font_family;
  std::string interface_button_font = "TkDefaultFont";
  tk::StringVar solver;
  tk::StringVar theme_var;
  tk::BooleanVar show_genai_panel_var;
  std::shared_ptr<SolverProcess> _solver_process;
  std::shared_ptr<SolverProcess> _solver_queue;  // the pipe of the same child
  std::string _current_solver_choice = "gurobi";
  std::optional<std::chrono::steady_clock::time_point> _run_started_at;
  std::optional<std::string> _run_timer_after_id;
  bool _initial_main_pane_ratio_applied = false;
  int _initial_genai_panel_width = 300;
  int _side_panel_width = 300;
  bool _genai_panel_visible = true;
  std::optional<std::string> _panel_resize_after_id;
  tk::Widget _genai_diff_preview_window;
  tk::Widget _genai_diff_preview_notebook;
  std::map<std::string, tk::Widget> _genai_diff_preview_texts;
  int _highlight_debounce_ms = 150;
  int _highlight_validate_idle_ms = 800;
  // (editor path, "fast" or "validate") -> the Tk timer of that pending pass.
  std::map<std::pair<std::string, std::string>, std::string> _highlight_after_ids;
  std::map<std::string, std::optional<std::string>> _last_syntax_error_by_widget;
  std::optional<std::string> _last_syntax_error;
  tk::StringVar genai_selection_var;
  std::optional<std::string> genai_provider;
  std::optional<std::string> genai_model;
  Json _genai_provider_models = Json::object();
  bool _genai_loading = false;
  tk::StringVar genai_panel_mode_var;
  tk::BooleanVar genai_attach_output_var;
  tk::StringVar genai_prompt_title_var;
  tk::StringVar genai_submit_label_var;
  tk::StringVar genai_attachment_summary_var;
  tk::StringVar genai_pending_var;
  std::vector<std::string> _genai_attachment_paths;
  std::optional<Json> _genai_pending_revisions;
  sessions::StoredTable _output_sessions;           // id -> output text
  std::vector<std::string> _output_session_ids;     // newest first
  Json _output_session_display = Json::object();    // id -> history row text
  Json _output_session_label = Json::object();      // id -> label
  Json _output_session_timestamp = Json::object();  // id -> display time
  sessions::StoredTable _output_session_artifacts;  // id -> {"model_text", "data_text"}
  std::optional<std::string> _current_output_session_id;
  std::optional<std::string> _viewing_output_session_id;
  OperationPtr _active_operation;
  std::string _config_path;
  tk::BooleanVar verbose_llm_var;
  tk::IntVar font_size_var;
  std::vector<std::pair<std::string, std::string>> _genai_methods;
  tk::StringVar genai_method_var;
  std::optional<std::string> _desired_genai_provider;
  std::optional<std::string> _desired_genai_model;
  tk::Style style;
  bool _shutting_down = false;
  bool _destroyed = false;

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

  // --- Shell: foreground-operation lock ---
  bool _ensure_no_active_operation(const std::string& requested_label);
  struct OperationStart {
    // Given by name: {.kind = ..., .label = ..., .header = ..., .status = ...}.
    std::string kind{}, label{}, header{}, status{};
    std::optional<std::string> solver_choice{}, model_file{}, data_file{};
    bool explain_after_solve = false;
  };
  OperationPtr _start_foreground_operation(const OperationStart& start);
  void _finish_foreground_operation(const OperationPtr& operation);
  void _set_editors_locked(bool locked);
  void _refresh_foreground_operation_ui();
  void interrupt_active_operation();
  std::string _interrupt_command;  // command of the loading placeholder's "Interrupt " entry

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

  // --- Editors ---
  tk::Widget editor_frame;
  tk::Widget editor_notebook;
  tk::Widget model_frame;
  tk::Widget data_frame;
  tk::Widget model_text;
  tk::Widget data_text;
  void _setup_editors(const tk::Widget& parent);
  void on_tab_changed();
  tk::Widget _get_active_editor();
  tk::Widget _get_active_text_widget();
  std::string _undo();
  std::string _redo();
  void new_model();
  void open_model();
  void open_data();
  void save_model();
  void save_model_as();
  void save_data();
  void save_data_as();
  std::string save_current_buffer();
  void save_current_buffer_as();
  std::pair<std::optional<std::string>, std::optional<std::string>> _ensure_model_data_saved(
      const std::optional<std::string>& model_target = std::nullopt,
      const std::optional<std::string>& data_target = std::nullopt);
  std::string _select_all_model();
  std::string _select_all_data();

  // --- Sessions: output panel, history, snapshots, session file ---
  tk::Widget output_frame;
  tk::Widget output_text;
  tk::Widget genai_sessions_panel;
  tk::Widget request_listbox;
  void _setup_output(const tk::Widget& parent);
  void _setup_sessions_panel(const tk::Widget& parent);
  std::string _clear_output(const std::string& header = "");
  void _append_output(const std::string& text,
                      const std::optional<std::string>& session_id = std::nullopt);
  std::string _format_prompt_for_output(const std::string& label,
                                        const std::optional<PromptInput>& prompt_input);
  void _record_output_session_artifacts(const std::optional<std::string>& session_id,
                                        const ArtifactArg& model_text = SESSION_ARTIFACT_UNSET,
                                        const ArtifactArg& data_text = SESSION_ARTIFACT_UNSET);
  void _save_session();
  void _load_session();
  void new_session();
  tk::Widget sessions_surface;
  tk::Widget request_context_menu;
  // Row of the last right click on the history list; none before the first one.
  std::optional<int> _last_request_popup_index;
  // Pending coalesced rewrite of the session file (a Tk timer id).
  std::optional<std::string> _session_save_after_id;
  // Performs the coalesced rewrites off the window's thread; made at the first one.
  std::shared_ptr<sessions::SessionWriter> _session_writer;
  std::string _begin_new_output_session(const std::string& header = "");
  // A fresh session id from a clock reading; a taken one is moved on by a microsecond.
  base::Clock::time_point _unique_output_session_time(base::Clock::time_point t) const;
  void _show_output_session(const std::string& session_id);
  // An unmapped peer of output_text in state "normal": writes go through it, so the panel
  // itself never leaves "disabled". Scrolling to the end is done once per event-loop turn.
  tk::Widget output_writer;
  std::optional<std::string> _output_scroll_after_id;
  void _write_output_panel(const std::string& text, bool replace);
  std::string _label_for_output_session(const std::string& header) const;
  std::string _make_output_session_display(
      const std::string& timestamp, const std::string& label,
      const std::optional<std::string>& exclude_session_id = std::nullopt) const;
  void _on_request_select();
  std::optional<std::string> _get_selected_request_session_id();
  // History context menu on a right click (y in the list, pointer position on the screen).
  void _on_request_right_click(int y, int x_root, int y_root);
  void _snapshot_output_session_artifacts(const std::optional<std::string>& session_id);
  Json _get_output_session_artifacts(const std::optional<std::string>& session_id) const;
  std::string _session_file_path() const;
  // The session file's object as the window holds it now, "saved_at" included.
  Json _session_state() const;
  // The same for the writer: the large tables given apart, sharing their kept bytes.
  sessions::SessionState _session_snapshot() const;
  // Asks for one rewrite of the session file shortly; many requests in a turn cost one write.
  void _schedule_session_save();
  // Writes a pending rewrite now (before the file is read or removed).
  void _flush_session_save();
  // The session file failed to load: it is moved aside, never overwritten.
  bool _session_file_unreadable = false;
  // Moves the session file aside, telling where, when it could not be read; true when nothing
  // unreadable is left to overwrite.
  bool _move_damaged_session_file();
  // history actions
  struct RequestMenuCommands {
    std::string preview, diff, restore, relabel, remove;
  };
  RequestMenuCommands _request_menu_commands;  // Tcl command names of the menu entries
  void _populate_request_context_menu(const std::optional<std::string>& session_id);
  void _delete_selected_request();
  std::optional<std::string> _ask_short_text(const std::string& title, const std::string& prompt,
                                             const std::string& initial_text = "");
  void _rename_selected_request();
  void _restore_session_model();
  tk::Widget _create_diff_preview_text(const tk::Widget& parent);
  void _configure_diff_preview_tags(const tk::Widget& text_widget);
  void _populate_diff_preview_text(const tk::Widget& text_widget, const std::string& original,
                                   const std::string& revised);
  void _show_session_model_preview();
  void _show_session_model_diff();

  // --- Runs: solve, stop, timer, export ---
  bool _solver_alive() const;
  void run_model(bool explain_after_solve = false,
                 const std::optional<std::string>& model_file_override = std::nullopt,
                 const std::optional<std::string>& data_file_override = std::nullopt);
  void stop_model();
  void export_model();
  // One poll step of the solve `process` (a step of an earlier solve does nothing).
  void _poll_solver(const OperationPtr& operation, const std::weak_ptr<SolverProcess>& process);
  void _cleanup_solver_ipc(bool cancel_queue_thread);
  void _display_solve_results(const Json& results,
                              const std::optional<std::string>& session_id = std::nullopt,
                              const std::optional<std::string>& solver_choice = std::nullopt);
  void _start_run_timer();
  void _tick_run_timer();
  void _stop_run_timer();
  // The explanation worker of Solve & Explain, handed a successful solve's result; it
  // finishes the operation when it is done.
  void _run_feedback(const OperationPtr& operation, const Json& result);
  // Runs-internal steps.
  void _watch_solver_pipe(const OperationPtr& operation,
                          const std::shared_ptr<SolverProcess>& process);
  void _handle_solver_message(const OperationPtr& operation, const Json& message);
  // The decoded message of the current child: the report or the error, then the end of
  // the operation (or the hand-off to the explanation).
  void _handle_solver_outcome(const OperationPtr& operation, runs::SolverOutcome outcome);
  void _fail_solve(const OperationPtr& operation, const std::string& text);
  void _abort_solve(const OperationPtr& operation, const std::string& text);
  // The solve once the data text parsed (or needed no check): the names check, the working
  // files and the child. `failure` is the data check's message, if it failed.
  void _solve_after_data_check(const OperationPtr& operation,
                               const std::optional<std::string>& failure,
                               const std::string& model_code, const std::string& data_code,
                               const std::string& solver_value);

  // --- Highlight: tags, passes, caret status ---
  void _setup_tag_configs();
  void highlight(const tk::Widget& text_widget, bool is_data = false, bool validate = true);
  std::string _index_from_pos(const std::string& text, long pos);
  void _on_text_change(const tk::Widget& text_widget, bool is_data = false);
  void _schedule_highlight(const tk::Widget& text_widget, bool is_data);
  void _cancel_scheduled_highlight(const tk::Widget& text_widget, const std::string& kind);
  // Cancels every pending pass (the window is closing).
  void _cancel_all_scheduled_highlights();
  void _run_scheduled_highlight(const tk::Widget& text_widget, bool is_data, bool validate);
  void _update_caret_position(const tk::Widget& text_widget);
  // editor path -> the colours it carries and where its lines came from since
  std::map<std::string, std::shared_ptr<highlight::EditorColours>> _highlight_colours;

  // --- GenAI: composer panel, modes, payload and attachments ---
  tk::Widget genai_panel;
  tk::Widget genai_mode_frame;
  tk::Widget genai_generate_mode_button;
  tk::Widget genai_ask_mode_button;
  tk::Widget genai_prompt_text;
  tk::Widget genai_attach_output_check;
  tk::Widget genai_attachment_listbox;
  tk::Widget genai_attachment_menu;
  tk::Widget genai_pending_frame;
  tk::Widget genai_pending_label;
  tk::Widget genai_preview_button;
  tk::Widget genai_apply_button;
  tk::Widget genai_dismiss_button;
  tk::Widget genai_submit_button;
  std::string _genai_submit_command;     // the submit button's two commands
  std::string _genai_interrupt_command;  // (Tcl names, made once)
  void _setup_genai_panel(const tk::Widget& parent);
  void _sync_genai_mode_width();
  void _on_genai_prompt_configure();
  void _set_genai_panel_visible(bool visible);
  void _toggle_genai_panel_visibility();
  void _set_genai_panel_mode(const std::string& mode);
  void _on_genai_mode_changed();
  void _refresh_genai_mode_buttons();
  void _refresh_genai_panel_state();
  void _open_genai_panel(const std::string& mode, const std::string& initial_text = "");
  void _clear_genai_composer();
  std::optional<PromptInput> _collect_genai_prompt_input();
  std::string _get_selected_output_session_text();
  PromptInput _append_output_to_prompt_input(const PromptInput& prompt_input,
                                             const std::string& session_output);
  std::string _submit_genai_from_event();
  void _submit_genai_request();
  void _refresh_genai_attachment_list();
  void _genai_add_images();
  void _genai_remove_selected_image();
  void _genai_clear_images();
  // Right click on the attachment list: pointer in the list (x, y) and on the screen.
  void _on_genai_attachment_right_click(int x, int y, int x_root, int y_root);

  // --- GenAI: menu, model discovery, model and method selection ---
  void _build_genai_model_menus_async();
  void _populate_genai_model_menus(const Json& provider_models);
  std::vector<std::string> _genai_menu_commands;  // commands of the menu's current entries
  void _clear_genai_menu();
  std::string _genai_menu_command(std::function<void()> fn);
  std::function<void()> _make_select_model_cmd(const std::string& provider_key,
                                               const std::string& model_name);
  void _on_select_genai_model(const std::string& provider_key, const std::string& model_name);
  std::string _label_for_method(const std::string& key) const;
  std::function<void()> _make_select_genai_method_cmd(const std::string& key);
  void _on_select_genai_method(const std::string& method_key);
  // The chosen method's module, or the default one after a logged fallback.
  velda::genai::ModulePtr _import_selected_genai_module();

  // --- GenAI: requests and revisions ---
  void genai_generate();
  void genai_feedback();
  void _run_genai_generate(const PromptInput& prompt_input);
  void _run_genai_feedback(const PromptInput& prompt_input);
  // Whether a provider and a model are chosen; tells the user "No GenAI model selected."
  // when not.
  bool _genai_model_selected();
  // The front of a Generate or Ask request: the operation started and the prompt echoed
  // under `echo_title` into its session; null when the lock refused it.
  OperationPtr _begin_genai_request(const OperationStart& start, const std::string& echo_title,
                                    const PromptInput& prompt_input);
  // The back of every GenAI request: `body` runs as a job of `operation` with `call` (its
  // method module's log forwarded into the operation's session, its transfers cancelled by
  // an interrupt or the close) and gives what to apply on the Tk thread; the operation is
  // finished, then that is applied or `failed` shows the failure. Nothing arrives once the
  // operation was interrupted.
  using GenaiBody = std::function<std::function<void()>(const genai::RequestCall& call,
                                                        const tk::JobContext& job)>;
  void _run_genai_job(const OperationPtr& operation, genai::RequestCall call, GenaiBody body,
                      std::function<void(const genai::Failure&)> failed);
  void _genai_solve_and_explain();
  // The file-safe display time of a session ("2024-05-01_13-45-07"), now without one.
  std::string _genai_safe_timestamp(const std::string& session_id) const;
  void _set_pending_genai_revisions(const Json& pending);
  void _clear_pending_genai_revisions();
  void _close_pending_genai_diff_preview();
  void _apply_pending_genai_revisions();
  void _show_pending_genai_diff_preview();
  void _build_genai_review_window();
  std::string _review_withdraw_command;  // the review window's Close (Tcl name, made once)
  std::string _review_apply_command;     // its "Apply revisions"
  // Modal prompt dialogs offered to callers: a multi-line text, and a text with attached
  // images; nothing when cancelled.
  std::optional<std::string> _ask_multiline(const std::string& title, const std::string& prompt,
                                            const std::string& initial_text = "");
  std::optional<PromptInput> _ask_prompt_with_images(const std::string& title,
                                                     const std::string& prompt,
                                                     const std::string& initial_text = "");

  // --- Find and replace ---
  void _open_find_replace_dialog(bool replace = false);
  tk::Widget _find_replace_dialog;  // the open dialog's window (Ctrl+F brings it forward)
  // editor path -> a copy of its text that its edit reports keep current, for the searches
  std::map<std::string, std::shared_ptr<find::TextMirror>> _text_mirrors;

  // --- Look: layout, themes, colours, scrollbars, platform, icon ---
  void _configure_macos_application_identity(const std::string& app_name);
  void _apply_macos_theme_appearance(const std::string& theme_name);
  void _set_icon();
  void _apply_theme_colors();
  void _define_theme_styles(const look::ThemeColors& colors);
  // A new layout without focus elements at any depth; their children take their place.
  static look::TtkLayout _strip_focus_from_ttk_layout(const look::TtkLayout& layout);
  struct ScrollbarColors {
    std::string thumb_bg, active_bg, trough_bg, border_color;
  };
  void _configure_tk_scrollbar(const tk::Widget& scrollbar, const ScrollbarColors& colors);
  void set_theme(const std::string& theme_name);
  std::function<void()> _make_theme_cmd(const std::string& theme);
  void _replace_scrolled_text_vbar(const tk::Widget& text_widget);
  void _place_side_panel_width(const tk::Widget& paned, int side_width);
  void _sync_side_panel_width(int side_width);
  void _apply_initial_main_pane_ratio();
  void _apply_panel_resize_sync();
  void _stabilize_initial_side_panel_width(int attempts = 6);
  void _on_window_resize(const std::string& widget);
  void _on_main_paned_configure();
  void _sync_side_panel_width_from_top();
  void _sync_side_panel_width_from_bottom();
  void _bind_autohide_vertical_scrollbar(const tk::Widget& widget, const tk::Widget& scrollbar,
                                         std::function<void()> on_toggle = nullptr);
};

// Program entry: creates the one main window and runs its event loop until it closes.
int corvane_main();
// What follows the window's end in a process: jobs that outlived the window's bounded close
// get a short last wait; when one still runs, the process ends here with _exit (streams
// flushed, no exit handlers, so none of them meets a thread of ours), else it gives 0.
int corvane_after_window();
