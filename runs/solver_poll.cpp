// The solve after its child started: the poll for the one message, Stop Model, the release of
// the child and its pipe, and the hand-off of a successful result to Solve & Explain.
#include <tcl.h>

#include "base/carry_on.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "runs/data_checks.hpp"
#include "runs/solver_process.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

constexpr int POLL_MS = 100;
constexpr double MESSAGE_EXIT_WAIT_S = 0.1;
constexpr double STOP_GRACE_S = 1.0;

std::optional<std::string> session_of(const OperationPtr& operation) {
  if (!operation) return std::nullopt;
  return operation->session_id;
}

void attempt(const std::function<void()>& step) {
  base::carry_on(base::log::WINDOW_CHANNEL, step);
}

// What the pipe's readable handler needs; freed when the pipe closes.
struct PipeWatch {
  VUZOVU* window;
  OperationPtr operation;
  std::weak_ptr<SolverProcess> process;
};

// Reads what has arrived as it arrives (a large result never waits on the pipe's capacity)
// and runs the poll step at once when the message is whole. At the end of the pipe the
// watch stops; the timed poll then decides whether the child ended without a message.
void on_pipe_readable(ClientData data, int) {
  auto* watch = static_cast<PipeWatch*>(data);
  std::shared_ptr<SolverProcess> process = watch->process.lock();
  if (!process) return;
  VUZOVU* window = watch->window;
  OperationPtr operation = watch->operation;
  std::weak_ptr<SolverProcess> mine = watch->process;
  int fd = process->pipe_fd();
  try {
    bool ended = process->read_available();
    if (process->message_ready()) {
      window->_poll_solver(operation, mine);  // closes the pipe, which frees `watch`
    } else if (ended) {
      Tcl_DeleteFileHandler(fd);
    }
  } catch (const std::exception&) {
    // A pipe that cannot be read is left to the timed poll, which reports it.
    if (process->pipe_fd() == fd) Tcl_DeleteFileHandler(fd);
  }
}

}  // namespace

void VUZOVU::_watch_solver_pipe(const OperationPtr& operation,
                                const std::shared_ptr<SolverProcess>& process) {
  int fd = process->pipe_fd();
  auto* watch = new PipeWatch{this, operation, process};
  Tcl_CreateFileHandler(fd, TCL_READABLE, on_pipe_readable, watch);
  process->on_close([fd, watch] {
    Tcl_DeleteFileHandler(fd);
    delete watch;
  });
}

void VUZOVU::_poll_solver(const OperationPtr& operation,
                          const std::weak_ptr<SolverProcess>& process) {
  std::shared_ptr<SolverProcess> child = _solver_process;
  std::shared_ptr<SolverProcess> queue = _solver_queue;
  if (!child || !queue) return;
  if (child != process.lock()) return;  // this step belongs to an earlier solve
  try {
    queue->read_available();
    std::optional<Json> message = queue->take_message();
    if (!message) {
      if (child->alive()) {
        std::weak_ptr<SolverProcess> mine = process;
        tk_->after(POLL_MS, [this, operation, mine] { _poll_solver(operation, mine); });
        return;
      }
      // The child is gone, so all it wrote is in the pipe: a whole message still counts.
      queue->read_available();
      message = queue->take_message();
    }
    if (!message) {
      attempt([&] { _set_run_menu_running(false); });
      attempt([&] {
        _append_output("\nError: Solver process terminated unexpectedly.\n", session_of(operation));
      });
      attempt([&] { _stop_run_timer(); });
      attempt([&] { status_var.set("Error: Solver process terminated."); });
      _cleanup_solver_ipc(true);
      _finish_foreground_operation(operation);
      return;
    }
    _handle_solver_message(operation, *message);
  } catch (const std::exception& e) {
    _abort_solve(operation, "Error running model: " + base::describe(e));
  }
}

void VUZOVU::_handle_solver_message(const OperationPtr& operation, const Json& message) {
  std::string kind;
  Json payload;
  if (message.is_object()) {
    if (auto k = message.find("kind"); k != message.end() && k->is_string()) kind = *k;
    if (auto p = message.find("payload"); p != message.end()) payload = *p;
  }
  attempt([&] {
    if (_solver_process) _solver_process->wait(MESSAGE_EXIT_WAIT_S);
  });
  _cleanup_solver_ipc(false);
  _set_run_menu_running(false);
  _stop_run_timer();

  if (kind != "success") {
    std::string text = payload.is_string() ? payload.get<std::string>() : base::str(payload);
    _append_output("\nError:\n" + text + "\n", session_of(operation));
    status_var.set("Error running model");
    _finish_foreground_operation(operation);
    return;
  }
  try {
    if (!payload.is_object())
      throw base::ValueError("the solve result is not a mapping: " + base::str(payload));
    _display_solve_results(payload, session_of(operation),
                           operation ? operation->solver_choice : std::nullopt);
  } catch (const std::exception& e) {
    _abort_solve(operation, "Error writing the solve report: " + base::describe(e));
    return;
  }
  bool succeeded = runs::solve_succeeded(payload);
  if (operation && operation->explain_after_solve) {
    if (succeeded) {
      try {
        _run_feedback(operation, payload);
        return;  // the explanation worker finishes the operation
      } catch (const std::exception& e) {
        // No explanation after all: the solve itself finishes the operation below.
        base::log_passed_over(base::log::WINDOW_CHANNEL, e);
      }
    } else {
      attempt([&] {
        _append_output(
            "\n[GenAI] Skipping explanation because solve did not produce a successful "
            "solution.\n",
            operation->session_id);
      });
    }
  }
  _finish_foreground_operation(operation);
}

void VUZOVU::stop_model() {
  if (!_solver_process) return;
  attempt([&] { _solver_process->stop(STOP_GRACE_S); });
  _cleanup_solver_ipc(true);
  OperationPtr operation = _active_operation;
  attempt([&] { _stop_run_timer(); });
  attempt([&] { _append_output("\nExecution stopped by user.\n", session_of(operation)); });
  attempt([&] { status_var.set("Execution stopped."); });
  attempt([&] { _set_run_menu_running(false); });
  _finish_foreground_operation(operation);
}

// Both flags end alike here: the window only reads its end of the pipe, so there is never
// data of its own left to write or to abandon.
void VUZOVU::_cleanup_solver_ipc(bool /*cancel_queue_thread*/) {
  std::shared_ptr<SolverProcess> queue = _solver_queue;
  _solver_process.reset();
  _solver_queue.reset();
  if (!queue) return;
  attempt([&] { queue->close_pipe(); });
}

// Reports a failure once the child may run: the child is stopped and released, the menu and
// the elapsed time are restored, and the operation ends whatever else fails.
void VUZOVU::_abort_solve(const OperationPtr& operation, const std::string& text) {
  attempt([&] {
    if (_solver_process) _solver_process->stop(STOP_GRACE_S);
  });
  attempt([&] { _cleanup_solver_ipc(true); });
  attempt([&] { _stop_run_timer(); });
  attempt([&] { _set_run_menu_running(false); });
  attempt([&] { status_var.set(text); });
  attempt([&] { _append_output("\n" + text + "\n", session_of(operation)); });
  _finish_foreground_operation(operation);
}
