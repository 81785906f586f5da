#pragma once
// The GenAI part of the main window: the composer panel with its modes and attachments, the
// GenAI menu with model discovery and the method choice, the Generate and Ask requests,
// Solve & Explain's explanation and the pending Ask revision with its review window.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "genai/pending_revision.hpp"
#include "velda/window_core.hpp"
#include "velda/window_records.hpp"
#include "tk/jobs.hpp"
#include "tk/vars.hpp"
#include "tk/widget.hpp"
#include "velda/genai/method_module.hpp"
#include "velda/genai/prompt_input.hpp"

class VUZOVU;

// A GenAI prompt payload: a text, or a mapping with "text" and "images" (each a "path").
using PromptInput = velda::genai::PromptInput;

namespace genai_area {
struct RequestCall;  // what a GenAI request's worker is given (genai/request_plumbing.hpp)
struct Failure;      // a request's failure as it is shown
}  // namespace genai_area

class GenaiPart : public virtual WindowCore {
 public:
  GenaiPart();
  GenaiPart(const GenaiPart&) = delete;
  GenaiPart& operator=(const GenaiPart&) = delete;

  // The whole window this part belongs to, for what the other areas hold.
  VUZOVU& window();
  const VUZOVU& window() const;
  // --- GenAI: shared state created by the constructor ---
  tk::BooleanVar show_genai_panel_var;
  bool _genai_panel_visible = true;
  tk::Widget _genai_diff_preview_window;
  tk::Widget _genai_diff_preview_notebook;
  std::map<std::string, tk::Widget> _genai_diff_preview_texts;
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
  std::optional<genai_area::PendingRevision> _genai_pending_revisions;
  std::vector<std::pair<std::string, std::string>> _genai_methods;
  tk::StringVar genai_method_var;
  std::optional<std::string> _desired_genai_provider;
  std::optional<std::string> _desired_genai_model;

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
  std::string _interrupt_command;  // command of the loading placeholder's "Interrupt " entry
  // While discovery has delivered nothing, the menu's placeholder offers to interrupt the
  // running operation; else the menu and the panel follow whether one runs.
  void _on_foreground_operation_changed();
  void _build_genai_model_menus_async();
  void _start_model_discovery();  // the discovery job itself, started by the above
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
  using GenaiBody = std::function<std::function<void()>(const genai_area::RequestCall& call,
                                                        const tk::JobContext& job)>;
  void _run_genai_job(const OperationPtr& operation, genai_area::RequestCall call, GenaiBody body,
                      std::function<void(const genai_area::Failure&)> failed);
  void _genai_solve_and_explain();
  // The explanation worker of Solve & Explain, handed a successful solve's result; it
  // finishes the operation when it is done.
  void _run_feedback(const OperationPtr& operation, const Json& result);
  // The file-safe display time of a session ("2024-05-01_13-45-07"), now without one.
  std::string _genai_safe_timestamp(const std::string& session_id) const;
  void _set_pending_genai_revisions(const genai_area::PendingRevision& pending);
  // The same from the record's JSON form (genai_area::PendingRevision::from_json).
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

 protected:
  ~GenaiPart() = default;
};
