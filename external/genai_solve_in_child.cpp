// The GenAI package's solves of generated models, each in a corvane-solver child of its own.
#include "external/genai_solve_in_child.hpp"

#include <poll.h>

#include <mutex>

#include "base/error.hpp"
#include "runs/solver_outcome.hpp"
#include "runs/solver_process.hpp"
#include "velda/genai/solve_runner.hpp"
#include "velda/genai/transfers.hpp"

namespace {

constexpr double kStopGraceS = 1.0;
// A cancelled solve gets this long after SIGTERM before SIGKILL: with the pipe's poll
// interval it is gone well within a second of the cancel.
constexpr double kCancelGraceS = 0.3;
constexpr int kPollMs = 100;

base::Error cancelled() {
  return base::Error("SolverError", "the solve was cancelled");
}

// Starts corvane-solver and waits on its pipe for the one message; a cancel of the calling
// job stops the child at once.
base::Json solve_in_child(const std::string& model_path, const std::string& data_path) {
  if (velda::genai::cancel_requested()) throw cancelled();
  auto child = SolverProcess::start(SolverProcess::helper_path(), model_path, data_path, "scipy");
  for (;;) {
    pollfd fd{child->pipe_fd(), POLLIN, 0};
    ::poll(&fd, 1, kPollMs);
    if (velda::genai::cancel_requested()) {
      child->stop(kCancelGraceS);
      child->close_pipe();
      throw cancelled();
    }
    bool ended = child->read_available();
    if (std::optional<base::Json> message = child->take_message()) {
      if (!child->wait(kStopGraceS)) child->stop(kStopGraceS);
      child->close_pipe();
      runs::SolverOutcome outcome =
          runs::decode_solver_outcome(std::move(message), child->wait_status(), child->pid());
      if (outcome.succeeded()) return std::move(outcome.payload);
      throw base::Error("SolverError", outcome.error_text);
    }
    if (ended) {
      child->stop(kStopGraceS);
      child->close_pipe();
      runs::decode_solver_outcome(std::nullopt, child->wait_status(), child->pid());
      throw base::Error("SolverError", "Solver process terminated unexpectedly.");
    }
  }
}

}  // namespace

void install_genai_solve_in_child() {
  static std::once_flag once;
  std::call_once(once, [] { velda::genai::set_solve_runner(solve_in_child); });
}
