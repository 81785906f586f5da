#pragma once
// What the GenAI request workers share: hand-offs to the Tk thread that do nothing once the
// window began closing, the progress callback of an operation, forwarding of a method
// module's log channel into it, and the error a worker hands back.
#include <functional>
#include <optional>
#include <string>

#include "base/log.hpp"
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

// Copies every record of a log channel into `progress` while attached (only when verbose
// logs are on), and restores the channel's own level when detached.
class ProgressLogHandler {
 public:
  ProgressLogHandler(const std::string& channel, bool verbose, velda::genai::Progress progress);
  ~ProgressLogHandler() { detach(); }
  ProgressLogHandler(const ProgressLogHandler&) = delete;
  ProgressLogHandler& operator=(const ProgressLogHandler&) = delete;
  // Removes the handler and restores the level; failures are ignored. Idempotent.
  void detach();

  // Formats one record and passes it on.
  static void emit(const base::log::Record& record, const velda::genai::Progress& progress);

 private:
  base::log::Logger* logger_ = nullptr;
  std::optional<int> old_level_;
  std::optional<int> handler_id_;
};

}  // namespace genai
