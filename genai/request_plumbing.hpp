#pragma once
// What the GenAI requests share: the values a request's worker is given (its method module,
// provider, model and the progress into its operation's session), the progress callback of
// a job, and the error a worker hands back. The skeleton itself (check, operation, echo, job,
// apply, finish) is VUZOVU::_begin_genai_request and _run_genai_job.
#include <functional>
#include <optional>
#include <string>

#include "tk/jobs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace genai_area {

// What a request's worker is given: values only, never the window.
struct RequestCall {
  velda::genai::ModulePtr module;
  std::string logger_name;  // the module's log channel, forwarded while `verbose`
  std::optional<std::string> provider, model;
  bool verbose = false;
  velda::genai::Progress progress;  // set by the job: lines into the operation's session
  velda::genai::CallOptions options() const {
    return {.model_name = model, .llm_provider = provider, .progress = progress};
  }
};

// The progress callback of `operation` inside `job`: nothing once it was interrupted, else
// the text (with a final "\n" added when missing) appended to its output session on the Tk
// thread.
velda::genai::Progress make_progress(VUZOVU& w, const tk::JobContext& job,
                                     const OperationPtr& operation);

// A failure as the request callbacks show it: its type name and its message.
struct Failure {
  std::string kind;
  std::string message;
};
Failure failure_of(const std::exception& e);
Failure failure_of(std::exception_ptr e);

}  // namespace genai_area
