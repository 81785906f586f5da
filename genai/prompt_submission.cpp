// Submitting the composer: the model check, the prompt payload with the images and, in Ask
// mode, the chosen session's output, and the hand-off to the Generate or Ask request.
#include "base/text.hpp"
#include "genai/composer_rules.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

std::optional<PromptInput> GenaiPart::_collect_genai_prompt_input() {
  // There is no payload when the composer's text widget is missing or when prompt_payload yields
  // none for its text and attachments.
  if (!genai_prompt_text) return std::nullopt;
  std::optional<PromptInput> payload = genai_area::prompt_payload(
      genai_prompt_text.call({"get", "1.0", "end"}), _genai_attachment_paths);
  if (!payload) return std::nullopt;
  // A mode variable that was never created counts as Generate.
  const bool ask = !genai_panel_mode_var.empty() && genai_panel_mode_var.get() == "ask";
  // The chosen session's output is added only in Ask mode and only while the attach-output
  // variable exists and is set.
  if (ask && !genai_attach_output_var.empty() && genai_attach_output_var.get())
    payload = _append_output_to_prompt_input(*payload, _get_selected_output_session_text());
  return payload;
}

std::string GenaiPart::_get_selected_output_session_text() {
  window()._complete_session_load();  // the selection and the shown session are the file's
  std::optional<std::string> session_id;
  // The selected row of the request list indexes _output_session_ids. A missing, out-of-range or
  // unreadable selection gives no session.
  if (window().request_listbox) {
    try {
      std::vector<std::string> rows =
          tk::list_items(window().request_listbox.call_obj({"curselection"}));
      if (!rows.empty()) {
        long index = std::stol(rows[0]);
        if (index >= 0 && index < static_cast<long>(window()._output_session_ids().size()))
          session_id = window()._output_session_ids()[static_cast<size_t>(index)];
      }
    } catch (const std::exception&) {
      session_id.reset();  // an unreadable selection counts as none
    }
  }
  // Fallbacks are tried in order: the selected row, then the viewed session, then the current
  // session. Each is used only while no non-empty id has been found.
  for (const auto* fallback :
       {&window()._viewing_output_session_id, &window()._current_output_session_id})
    if (!session_id || session_id->empty()) session_id = *fallback;
  if (!session_id || session_id->empty()) return "";
  const Json* found = window()._output_history().value(*session_id, sessions::HistoryTable::output);
  if (!found) return "";
  // A missing session or missing output gives "". Non-string JSON is turned into text, and
  // trailing white space is removed.
  return base::rstrip(found->is_string() ? found->get<std::string>() : base::str(*found));
}

PromptInput GenaiPart::_append_output_to_prompt_input(const PromptInput& prompt_input,
                                                      const std::string& session_output) {
  return genai_area::with_session_output(prompt_input, session_output);
}

std::string GenaiPart::_submit_genai_from_event() {
  _submit_genai_request();
  // "break" stops the remaining bindings for the event, so the key that submits does not also
  // reach the text.
  return "break";
}

void GenaiPart::_submit_genai_request() {
  // The model check shows its own warning, so nothing more is reported here.
  if (!_genai_model_selected()) return;
  std::optional<PromptInput> payload = _collect_genai_prompt_input();
  if (!payload) {
    window().status_var.set("GenAI: enter a prompt or attach an image");
    return;
  }
  if (!genai_panel_mode_var.empty() && genai_panel_mode_var.get() == "ask")
    _run_genai_feedback(*payload);
  else
    _run_genai_generate(*payload);
}
