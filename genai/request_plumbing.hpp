#pragma once
// What the GenAI request workers share: hand-offs to the Tk thread that do nothing once the
// window began closing, the progress callback of an operation, forwarding of a method
// module's log channel into it (external/progress_log_handler.hpp), and the error a worker
// hands back.
#include <functional>
#include <optional>
#include <string>

#include "velda/velda_ide_bootstrap.hpp"

namespace genai {

// Runs `fn` on the Tk thread with a zero-delay hand-off; dropped once the window is closing.
void handoff(VUZOVU& w, std::function<void()> fn);

// The progress callback of `operation`: nothing once it was interrupted, else the text (with
// a final "\n" added when missing) appended to its output session on the Tk thread.
velda::genai::Progress make_progress(VUZOVU& w, const OperationPtr& operation);

// A failure as the request callbacks show it: its type name and its message.
struct Failure {
  std::string kind;
  std::string message;
};
Failure failure_of(const std::exception& e);

}  // namespace genai
