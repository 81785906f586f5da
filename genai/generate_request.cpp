// The Generate request: a prompt becomes a new model file and data file, written by the
// chosen method module on a worker thread and loaded into the editors on the Tk thread.
#include "base/time.hpp"
#include "editors/editor_kinds.hpp"
#include "editors/file_binding.hpp"
#include "editors/file_text.hpp"
#include "editors/unsaved_changes.hpp"
#include "genai/request_files.hpp"
#include "genai/request_plumbing.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// One Generate request, shared by the Tk-thread half, the worker and its callbacks.
struct GenerateRequest {
  PromptInput prompt_input;
  OperationPtr operation;
  std::string safe_ts;
  // Made by the worker.
  std::string model_path, data_path, model_code, data_code, assessment;
};
using RequestPtr = std::shared_ptr<GenerateRequest>;

// Reads a generated file back as UTF-8 text; a file the method never wrote is missing.
std::string read_generated(const std::string& path, const struct stat& reserved) {
  if (!genai_area::written_since(path, reserved))
    throw base::Error("FileNotFoundError", "[Errno 2] No such file or directory: '" + path + "'");
  return editors::read_text_file(path);
}

// Removes the placeholders the method left unwritten (never a file it wrote).
void drop_unwritten(const genai_area::GeneratedPair& pair) {
  if (pair.model_path.empty()) return;
  if (!genai_area::written_since(pair.model_path, pair.model_reserved))
    ::unlink(pair.model_path.c_str());
  if (!genai_area::written_since(pair.data_path, pair.data_reserved))
    ::unlink(pair.data_path.c_str());
}

}  // namespace

// The display time of `session_id` in file-safe form (the current time without one).
std::string GenaiPart::_genai_safe_timestamp(const std::string& session_id) const {
  const Json* stamp =
      window()._output_history().value(session_id, sessions::HistoryTable::timestamp);
  const std::string shown = stamp && stamp->is_string()
                                ? stamp->get<std::string>()
                                : base::format_local(base::Clock::now(), "%Y-%m-%d %H:%M:%S");
  return genai_area::file_safe_timestamp(shown);
}

void GenaiPart::genai_generate() {
  _open_genai_panel("generate");
}

void GenaiPart::_run_genai_generate(const PromptInput& prompt_input) {
  if (!_genai_model_selected()) return;
  // Both editors are replaced by the generated files: typed text is offered for saving before
  // anything is sent (while an operation runs, the lock below refuses the request instead).
  if (!window()._active_operation &&
      !editors::settle_unsaved_changes(window(), {&editors::MODEL_EDITOR, &editors::DATA_EDITOR}))
    return;
  genai_area::RequestCall call;
  call.module = _import_selected_genai_module();
  call.logger_name =
      call.module->name().empty() ? velda::genai::kDefaultModuleName : call.module->name();
  const std::string method = _label_for_method(genai_method_var.get());
  const std::string status = "GenAI: generating with " + *genai_provider + " \u2022 " +
                             *genai_model + " \u2022 method=" + method + " ...";
  const OperationPtr op = _begin_genai_request({.kind = "genai-generate",
                                                .label = "Generate Model & Data",
                                                .header = "GenAI: Generating model and data...",
                                                .status = status},
                                               "Prompt", prompt_input);
  if (!op) return;
  auto failed = [this, op](const genai_area::Failure& f) {
    shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "GenAI Error", "-message", f.kind, "-icon",
                            "error", "-type", "ok"});
    window()._append_output("\nGenAI Error: " + f.message + "\n", op->session_id);
    window().status_var.set("GenAI: error");
  };
  try {
    auto req = std::make_shared<GenerateRequest>();
    req->prompt_input = prompt_input;
    req->operation = op;
    req->safe_ts = _genai_safe_timestamp(op->session_id);
    call.provider = genai_provider;
    call.model = genai_model;
    call.verbose = !window().verbose_llm_var.empty() && window().verbose_llm_var.get();

    auto apply_results = [this, req] {
      const OperationPtr& op = req->operation;
      editors::bind_editor_file(window(), editors::MODEL_EDITOR, req->model_path, req->model_code,
                                req->model_code);
      editors::bind_editor_file(window(), editors::DATA_EDITOR, req->data_path, req->data_code,
                                req->data_code);
      window()._record_output_session_artifacts(op->session_id, req->model_code, req->data_code);
      window().highlight(window().model_text, false);
      window().highlight(window().data_text, true);
      window()._append_output("\nGenAI: Generation complete.\n", op->session_id);
      if (!req->assessment.empty())
        window()._append_output("\nAssessment:\n" + req->assessment + "\n", op->session_id);
      window().status_var.set("GenAI: generation complete");
      _clear_genai_composer();
      try {
        window()._save_session();
      } catch (const std::exception&) {
        // The session file reports its own write failures; the generation stands.
      }
    };

    // The worker is given the request's values; the working folder is made here.
    const std::string folder = editors::ensure_working_folder();
    _run_genai_job(
        op, std::move(call),
        [req, folder, apply_results](const genai_area::RequestCall& call,
                                     const tk::JobContext& job) -> std::function<void()> {
          genai_area::GeneratedPair pair;
          try {
            pair = genai_area::reserve_generated_pair(folder, req->safe_ts);
            req->model_path = pair.model_path;
            req->data_path = pair.data_path;
            req->assessment = call.module->generative_solve(req->prompt_input, pair.model_path,
                                                            pair.data_path, call.options());
            req->model_code = read_generated(pair.model_path, pair.model_reserved);
            req->data_code = read_generated(pair.data_path, pair.data_reserved);
          } catch (...) {
            drop_unwritten(pair);  // a failed request leaves no placeholder behind
            throw;
          }
          if (job.cancelled()) {
            drop_unwritten(pair);
            return nullptr;
          }
          return apply_results;
        },
        failed);
  } catch (const std::exception& e) {
    window()._finish_foreground_operation(op);
    failed(genai_area::failure_of(e));
  }
}
