// The Ask request: the question, with the current model and data, goes to the chosen method
// module on a worker thread; the answer's feedback goes into the session and its revised
// model or data become the pending revision.
#include <sys/stat.h>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "editors/file_text.hpp"
#include "genai/request_plumbing.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// One Ask request, shared by the Tk-thread half, the worker and its callbacks.
struct AskRequest {
  PromptInput prompt_input;
  OperationPtr operation;
  std::string model_path, data_path, safe_ts;
  bool had_data_file = false;
  // Read from the answer by the worker.
  std::string feedback, revised_model, revised_data;
};

// A value of the answer in its text form; texts stay as they are.
std::string text_form(const Json& value) {
  return value.is_string() ? value.get<std::string>() : base::str(value);
}

// A revision of the answer: a false value (none, empty) proposes nothing.
std::string revision_of(const Json& result, const char* key) {
  auto it = result.find(key);
  return it == result.end() || !base::truthy(*it) ? std::string() : text_form(*it);
}

}  // namespace

void GenaiPart::genai_feedback() {
  _open_genai_panel("ask");
}

void GenaiPart::_run_genai_feedback(const PromptInput& prompt_input) {
  if (!_genai_model_selected()) return;
  auto req = std::make_shared<AskRequest>();
  req->prompt_input = prompt_input;
  req->had_data_file =
      window().data_file && !window().data_file->empty() && base::exists(*window().data_file);
  const auto [model_path, data_path] =
      window()._ensure_model_data_saved(std::nullopt, std::nullopt, "Ask");
  if (!model_path || model_path->empty()) return;
  req->model_path = *model_path;
  req->data_path = data_path.value_or("");
  genai_area::RequestCall call;
  call.module = _import_selected_genai_module();
  call.logger_name =
      call.module->name().empty() ? velda::genai::kDefaultModuleName : call.module->name();
  const OperationPtr op = _begin_genai_request({.kind = "genai-feedback",
                                                .label = "Ask",
                                                .header = "GenAI: Requesting feedback...",
                                                .status = "GenAI: requesting feedback...",
                                                .model_file = req->model_path,
                                                .data_file = req->data_path},
                                               "Question", prompt_input);
  if (!op) return;
  req->operation = op;
  auto failed = [this, op](const genai_area::Failure& f) {
    shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "GenAI Error", "-message", f.message,
                            "-icon", "error", "-type", "ok"});
    window()._append_output("\nGenAI Error: " + f.message + "\n", op->session_id);
    window().status_var.set("GenAI: error");
  };
  try {
    req->safe_ts = _genai_safe_timestamp(op->session_id);
    editors::ensure_working_folder();
    call.provider = genai_provider;
    call.model = genai_model;
    call.verbose = !window().verbose_llm_var.empty() && window().verbose_llm_var.get();

    auto after_feedback = [this, req] {
      const OperationPtr& op = req->operation;
      window()._append_output("\nFeedback:\n" + req->feedback + "\n", op->session_id);
      if (!req->revised_model.empty() || !req->revised_data.empty()) {
        genai_area::PendingRevision pending;
        pending.revised_model = req->revised_model;
        pending.revised_data = req->revised_data;
        pending.current_model = editors::editor_text(window().model_text);
        pending.current_data = editors::editor_text(window().data_text);
        pending.model_path = req->model_path;
        pending.data_path = req->data_path;
        pending.safe_ts = req->safe_ts;
        pending.had_data_file = req->had_data_file;
        pending.session_id = op->session_id;
        _set_pending_genai_revisions(pending);
      }
      _clear_genai_composer();
      window().status_var.set("GenAI: feedback complete");
      try {
        window()._save_session();
      } catch (const std::exception&) {
        // The session file reports its own write failures; the answer stands.
      }
    };

    _run_genai_job(
        op, std::move(call),
        [req, after_feedback](const genai_area::RequestCall& call,
                              const tk::JobContext&) -> std::function<void()> {
          Json result = call.module->generative_feedback(req->prompt_input, req->model_path,
                                                         req->data_path, call.options());
          if (!result.is_object())
            throw base::Error("TypeError",
                              "feedback result is not a mapping: " + base::str(result));
          auto feedback = result.find("feedback");
          req->feedback = feedback == result.end() ? "No feedback returned." : text_form(*feedback);
          req->revised_model = revision_of(result, "revised_model");
          req->revised_data = revision_of(result, "revised_data");
          return after_feedback;
        },
        failed);
  } catch (const std::exception& e) {
    window()._finish_foreground_operation(op);
    failed(genai_area::failure_of(e));
  }
}
