// The skeleton of the GenAI requests (Generate, Ask and the explanation after a solve) on top
// of the window's jobs, and what they share.
#include "genai/request_plumbing.hpp"

#include "external/progress_log_handler.hpp"
#include "shell/tk_dialogs.hpp"
#include "tk/interp.hpp"
#include "velda/genai/transfers.hpp"

namespace genai_area {

velda::genai::Progress make_progress(VUZOVU& w, const tk::JobContext& job,
                                     const OperationPtr& operation) {
  VUZOVU* window = &w;
  // The callback holds the window pointer, job and operation by value and passes each line to the
  // Tk thread through job.post.
  return [window, job, operation](const std::string& msg) {
    // After an interrupt, further lines are dropped.
    if (operation->cancel_requested) return;
    std::string line = msg;
    if (line.empty() || line.back() != '\n') line += '\n';
    job.post([window, operation, line] { window->_append_output(line, operation->session_id); });
  };
}

Failure failure_of(const std::exception& e) {
  // A base::Error keeps its own kind and message, bad_alloc becomes "MemoryError", and any other
  // std::exception becomes "Exception" with its what().
  if (const auto* err = dynamic_cast<const base::Error*>(&e)) return {err->kind(), err->message()};
  if (dynamic_cast<const std::bad_alloc*>(&e)) return {"MemoryError", e.what()};
  return {"Exception", e.what()};
}

// The exception is rethrown to recover its type. Anything not derived from std::exception gets a
// fixed message.
Failure failure_of(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return failure_of(ex);
  } catch (...) {
    return {"Exception", "unknown failure"};
  }
}

}  // namespace genai_area

// Both provider and model must be present and non-empty; otherwise a warning box is shown and
// false is returned.
bool GenaiPart::_genai_model_selected() {
  if (genai_provider && !genai_provider->empty() && genai_model && !genai_model->empty())
    return true;
  shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "GenAI", "-message",
                          "No GenAI model selected.", "-icon", "warning", "-type", "ok"});
  return false;
}

OperationPtr GenaiPart::_begin_genai_request(const OperationStart& start,
                                             const std::string& echo_title,
                                             const PromptInput& prompt_input) {
  // A null operation means the window did not start one; then the prompt is not echoed and pending
  // revisions stay.
  OperationPtr op = window()._start_foreground_operation(start);
  if (!op) return nullptr;
  // The prompt is echoed into the operation's session before the job starts.
  window()._append_output(window()._format_prompt_for_output(echo_title, prompt_input),
                          op->session_id);
  _clear_pending_genai_revisions();
  return op;
}

void GenaiPart::_run_genai_job(const OperationPtr& operation, genai_area::RequestCall call,
                               GenaiBody body,
                               std::function<void(const genai_area::Failure&)> failed) {
  VUZOVU* w = &window();
  // The job gets three parts: the worker body, the completion that runs the returned apply, and
  // the failure handler.
  operation->job = _jobs.start(
      operation->kind,
      [w, operation, call = std::move(call),
       body = std::move(body)](const tk::JobContext& job) mutable -> std::function<void()> {
        // An interrupt or the close stops the transfers and any solve the method runs.
        velda::genai::CancelScope cancel(job.cancel_flag());
        // The progress callback is built inside the worker because it needs this job's context.
        call.progress = genai_area::make_progress(*w, job, operation);
        std::function<void()> apply;
        {
          // Log forwarding is scoped to the body, so it ends before apply is handed back.
          ProgressLogAttachment forwarding(call.logger_name, call.verbose, call.progress);
          apply = body(call, job);
        }
        return apply;
      },
      [w, operation](std::function<void()> apply) {
        // An interrupted operation is neither finished nor applied, both on success and on
        // failure.
        if (operation->cancel_requested) return;
        w->_finish_foreground_operation(operation);
        if (apply) apply();
      },
      [w, operation, failed = std::move(failed)](std::exception_ptr e) {
        if (operation->cancel_requested) return;
        w->_finish_foreground_operation(operation);
        failed(genai_area::failure_of(e));
      });
}
