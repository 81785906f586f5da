// The composer after it is built: shown or hidden, its Generate and Ask modes, and the one
// refresh that brings its texts and its submit button in line with the mode, the attached
// images and the running foreground operation.
#include "base/text.hpp"
#include "genai/composer_rules.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

bool is_mode(const std::string& mode) {
  return mode == "generate" || mode == "ask";
}

}  // namespace

void GenaiPart::_set_genai_panel_visible(bool visible) {
  show_genai_panel_var.set(visible);
  if (visible == _genai_panel_visible) return;
  _genai_panel_visible = visible;
  try {
    if (visible) {
      window().top_row_paned.call({"add", genai_panel.path(), "-minsize", 180});
      tk_->call({"update", "idletasks"});
      window()._sync_side_panel_width(window()._side_panel_width);
    } else {
      window().top_row_paned.call({"forget", genai_panel.path()});
    }
  } catch (const std::exception&) {
    // The pane steps are cosmetic; the flag and the menu's check keep the request.
  }
}

void GenaiPart::_toggle_genai_panel_visibility() {
  _set_genai_panel_visible(show_genai_panel_var.get());
}

void GenaiPart::_set_genai_panel_mode(const std::string& mode) {
  if (!is_mode(mode)) return;
  genai_panel_mode_var.set(mode);
  _refresh_genai_panel_state();
}

void GenaiPart::_on_genai_mode_changed() {
  _refresh_genai_panel_state();
}

void GenaiPart::_refresh_genai_mode_buttons() {
  const bool ask = !genai_panel_mode_var.empty() && genai_panel_mode_var.get() == "ask";
  if (genai_generate_mode_button)
    genai_generate_mode_button.configure(
        {"-style", ask ? "GenaiMode.TButton" : "GenaiModeActive.TButton"});
  if (genai_ask_mode_button)
    genai_ask_mode_button.configure(
        {"-style", ask ? "GenaiModeActive.TButton" : "GenaiMode.TButton"});
}

void GenaiPart::_refresh_genai_panel_state() {
  const bool ask = !genai_panel_mode_var.empty() && genai_panel_mode_var.get() == "ask";
  _refresh_genai_mode_buttons();
  genai_prompt_title_var.set(ask ? "Ask about the current model and data"
                                 : "Describe the optimization problem");
  genai_submit_label_var.set(ask ? "Ask" : "Generate");

  // "Attach output" belongs to Ask; hidden in Generate with its grid place and value kept.
  if (genai_attach_output_check)
    tk_->call({"grid", ask ? "configure" : "remove", genai_attach_output_check.path()});

  genai_attachment_summary_var.set(genai_area::attachment_summary(_genai_attachment_paths.size()));

  OperationPtr running = window()._active_operation;
  if (genai_submit_button) {
    if (running && base::starts_with(running->kind, "genai")) {
      genai_submit_label_var.set("Interrupt");
      genai_submit_button.configure({"-command", _genai_interrupt_command, "-state", "normal"});
    } else {
      genai_submit_button.configure(
          {"-command", _genai_submit_command, "-state", running ? "disabled" : "normal"});
    }
  }

  if (!window().status_genai_var.empty()) window()._refresh_status_context();
}

void GenaiPart::_open_genai_panel(const std::string& mode, const std::string& initial_text) {
  const std::string chosen = is_mode(mode) ? mode : "generate";
  _set_genai_panel_visible(true);
  genai_panel_mode_var.set(chosen);
  _refresh_genai_panel_state();
  if (!initial_text.empty() && genai_prompt_text) {
    genai_prompt_text.call({"delete", "1.0", "end"});
    genai_prompt_text.call({"insert", "1.0", initial_text});
  }
  if (genai_prompt_text) tk_->call({"focus", genai_prompt_text.path()});
}

void GenaiPart::_clear_genai_composer() {
  if (genai_prompt_text) genai_prompt_text.call({"delete", "1.0", "end"});
  _genai_attachment_paths.clear();
  _refresh_genai_attachment_list();
}
