// The Ask request: the question, with the current model and data, goes to the chosen method
// module on a worker thread; the answer's feedback goes into the session and its revised
// model or data become the pending revision.
#include <sys/stat.h>

#include <thread>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "editors/file_text.hpp"
#include "external/progress_log_handler.hpp"
#include "genai/request_plumbing.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// One Ask request, shared by the Tk-thread half, the worker and its callbacks.
struct AskRequest {
  PromptInput prompt_input;
  velda::genai::ModulePtr gen_module;
  std::string module_logger_name;
  OperationPtr operation;
  std::string model_path, data_path, safe_ts;
  bool had_data_file = false;
  std::optional<std::string> provider, model;
  bool verbose = false;
  // Read from the answer by the worker.
  std::string feedback, revised_model, revised_data;
  std::string revision_error;  // the core's message when the revision does not compile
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

void VUZOVU::genai_feedback() {
  _open_genai_panel("ask");
}

void VUZOVU::_run_genai_feedback(const PromptInput& prompt_input) {
  if (!genai_provider || genai_provider->empty() || !genai_model || genai_model->empty()) {
    shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "GenAI", "-message",
                            "No GenAI model selected.", "-icon", "warning", "-type", "ok"});
    return;
  }
  auto req = std::make_shared<AskRequest>();
  req->prompt_input = prompt_input;
  req->had_data_file = data_file && !data_file->empty() && base::exists(*data_file);
  const auto [model_path, data_path] = _ensure_model_data_saved();
  if (!model_path || model_path->empty()) return;
  req->model_path = *model_path;
  req->data_path = data_path.value_or("");
  req->gen_module = _import_selected_genai_module();
  req->module_logger_name =
      req->gen_module->name().empty() ? velda::genai::kDefaultModuleName : req->gen_module->name();
  req->operation = _start_foreground_operation({.kind = "genai-feedback",
                                                .label = "Ask",
                                                .header = "GenAI: Requesting feedback...",
                                                .status = "GenAI: requesting feedback...",
                                                .model_file = req->model_path,
                                                .data_file = req->data_path});
  if (!req->operation) return;
  const OperationPtr op = req->operation;
  auto on_error = [this, op](const genai::Failure& f) {
    if (op->cancel_requested) return;
    _finish_foreground_operation(op);
    shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "GenAI Error", "-message", f.message,
                            "-icon", "error", "-type", "ok"});
    _append_output("\nGenAI Error: " + f.message + "\n", op->session_id);
    status_var.set("GenAI: error");
  };
  try {
    _append_output(_format_prompt_for_output("Question", prompt_input), op->session_id);
    _clear_pending_genai_revisions();
    req->safe_ts = _genai_safe_timestamp(op->session_id);
    editors::ensure_working_folder();
    req->provider = genai_provider;
    req->model = genai_model;
    req->verbose = !verbose_llm_var.empty() && verbose_llm_var.get();

    auto after_feedback = [this, req] {
      const OperationPtr& op = req->operation;
      if (op->cancel_requested) return;
      _finish_foreground_operation(op);
      _append_output("\nFeedback:\n" + req->feedback + "\n", op->session_id);
      if (!req->revised_model.empty() || !req->revised_data.empty()) {
        Json pending = Json::object();
        pending["revised_model"] = req->revised_model;
        pending["revised_data"] = req->revised_data;
        pending["current_model"] = editors::editor_text(model_text);
        pending["current_data"] = editors::editor_text(data_text);
        pending["model_path"] = req->model_path;
        pending["data_path"] = req->data_path;
        pending["safe_ts"] = req->safe_ts;
        pending["had_data_file"] = req->had_data_file;
        pending["session_id"] = op->session_id;
        if (!req->revision_error.empty()) pending["revision_error"] = req->revision_error;
        _set_pending_genai_revisions(pending);
      }
      _clear_genai_composer();
      status_var.set("GenAI: feedback complete");
      try {
        _save_session();
      } catch (const std::exception&) {
      }
    };

    std::thread([this, req, after_feedback, on_error] {
      const velda::genai::Progress progress = genai::make_progress(*this, req->operation);
      try {
        Json result;
        {
          ProgressLogAttachment forwarding(req->module_logger_name, req->verbose, progress);
          result = req->gen_module->generative_feedback(
              req->prompt_input, req->model_path, req->data_path,
              {.model_name = req->model, .llm_provider = req->provider, .progress = progress});
        }
        if (!result.is_object())
          throw base::Error("TypeError", "feedback result is not a mapping: " + base::str(result));
        auto feedback = result.find("feedback");
        req->feedback = feedback == result.end() ? "No feedback returned." : text_form(*feedback);
        req->revised_model = revision_of(result, "revised_model");
        req->revised_data = revision_of(result, "revised_data");
        req->revision_error = revision_of(result, "revision_error");
        if (req->operation->cancel_requested) return;
        genai::handoff(*this, after_feedback);
      } catch (const std::exception& e) {
        genai::handoff(*this, [on_error, f = genai::failure_of(e)] { on_error(f); });
      }
    }).detach();
  } catch (const std::exception& e) {
    on_error(genai::failure_of(e));
  }
}
