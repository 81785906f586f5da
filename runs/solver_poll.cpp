// The solve after its child started: the watch on its pipe and the poll for the one message,
// the decoding of that message off the Tk thread when it is large, Stop Model, the release of
// the child and its pipe, and the hand-off of a successful result to Solve & Explain.
#include "base/carry_on.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "runs/data_checks.hpp"
#include "runs/solver_outcome.hpp"
#include "runs/solver_process.hpp"
#include "tk/fd_watch.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

constexpr int POLL_MS = 100;
constexpr double MESSAGE_EXIT_WAIT_S = 0.1;
constexpr double STOP_GRACE_S = 1.0;
// A readable pipe is read this much per turn of the event loop, so a fast writer never holds
// the loop; the rest comes on the next turns.
constexpr size_t READ_PER_TURN = 4 << 20;
// A message body this large is parsed beside the window rather than on the Tk thread.
constexpr size_t DECODE_ASIDE_BYTES = 256 << 10;

std::optional<std::string> session_of(const OperationPtr& operation) {
  if (!operation) return std::nullopt;
  return operation->session_id;
}

// Runs one step of a clean-up whose later steps must run whatever this one does: a failure
// here has nothing left to report to (the operation is ending either way).
void attempt(const std::function<void()>& step) {
  base::carry_on(base::log::WINDOW_CHANNEL, step);
}

// What the waiting for the child's end and the parse beside the window hand back.
struct AsideDecode {
  std::optional<Json> message;
  std::exception_ptr failure;  // the body was not a message
};

}  // namespace

// Reads what has arrived as it arrives (a large result never waits on the pipe's capacity)
// and runs the poll step at once when the message is whole. At the end of the pipe the watch
// stops; the timed poll then decides whether the child ended without a message. The watch
// lives as long as the pipe: closing the pipe stops and frees it.
void RunsPart::_watch_solver_pipe(const OperationPtr& operation,
                                  const std::shared_ptr<SolverProcess>& process) {
  std::weak_ptr<SolverProcess> mine = process;
  auto watch =
      std::make_shared<tk::FdWatch>(process->pipe_fd(), [this, operation, mine](tk::FdWatch& self) {
        std::shared_ptr<SolverProcess> child = mine.lock();
        if (!child) return;
        try {
          bool ended = child->read_available(READ_PER_TURN);
          if (child->message_ready()) {
            // Nothing more to read. Stopped first: the poll step may close the pipe, and that
            // frees this watch.
            self.stop();
            _poll_solver(operation, mine);
          } else if (ended) {
            self.stop();
          }
        } catch (const std::exception&) {
          // A pipe that cannot be read is left to the timed poll, which reports it.
          self.stop();
        }
      });
  process->on_close([watch] { watch->stop(); });
}

void RunsPart::_poll_solver(const OperationPtr& operation,
                            const std::weak_ptr<SolverProcess>& process) {
  std::shared_ptr<SolverProcess> child = _solver_process;
  std::shared_ptr<SolverProcess> queue = _solver_queue;
  if (!child || !queue) return;
  if (child != process.lock()) return;  // this step belongs to an earlier solve
  // The message is being decoded beside the window; that step finishes the solve.
  if (queue->message_taken()) return;
  try {
    queue->read_available();
    if (!queue->message_ready()) {
      if (child->alive()) {
        std::weak_ptr<SolverProcess> mine = process;
        tk_->after(POLL_MS, [this, operation, mine] { _poll_solver(operation, mine); });
        return;
      }
      // The child is gone, so all it wrote is in the pipe: a whole message still counts.
      queue->read_available();
    }
    std::optional<std::string> body = queue->take_body();
    if (!body) {
      runs::decode_solver_outcome(std::nullopt, child->wait_status(), child->pid());
      attempt([&] { window()._set_run_menu_running(false); });
      attempt([&] {
        window()._append_output("\nError: Solver process terminated unexpectedly.\n",
                                session_of(operation));
      });
      attempt([&] { _stop_run_timer(); });
      attempt([&] { window().status_var.set("Error: Solver process terminated."); });
      _cleanup_solver_ipc(true);
      window()._finish_foreground_operation(operation);
      return;
    }
    if (body->size() < DECODE_ASIDE_BYTES && !child->alive()) {
      // Small and the child already collected: nothing here can hold the loop.
      _handle_solver_outcome(operation,
                             runs::decode_solver_outcome(runs::parse_solver_message(*body),
                                                         child->wait_status(), child->pid()));
      return;
    }
    // The child gets its short while to end, and a large body is parsed, on a worker: the
    // window keeps answering meanwhile. The child stays recorded until then, so Stop Model
    // still ends the solve, and its message is dropped with it.
    std::weak_ptr<SolverProcess> mine = process;
    auto exit_signal = child->exit_signal();
    auto handoff = [this, operation, mine](AsideDecode decoded) {
      std::shared_ptr<SolverProcess> current = _solver_process;
      if (!current || current != mine.lock()) return;  // stopped meanwhile
      try {
        if (decoded.failure) std::rethrow_exception(decoded.failure);
        current->alive();  // collects the child's status when it has ended
        _handle_solver_outcome(operation,
                               runs::decode_solver_outcome(std::move(decoded.message),
                                                           current->wait_status(), current->pid()));
      } catch (const std::exception& e) {
        _abort_solve(operation, "Error running model: " + base::describe(e));
      }
    };
    _jobs.start(
        "solver message",
        [body = std::move(*body), exit_signal](const tk::JobContext&) {
          AsideDecode out;
          exit_signal->wait(MESSAGE_EXIT_WAIT_S);
          try {
            out.message = runs::parse_solver_message(body);
          } catch (...) {
            out.failure = std::current_exception();
          }
          return out;
        },
        handoff,
        [this, operation, mine](std::exception_ptr failure) {
          std::shared_ptr<SolverProcess> current = _solver_process;
          if (!current || current != mine.lock()) return;
          try {
            std::rethrow_exception(failure);
          } catch (const std::exception& e) {
            _abort_solve(operation, "Error running model: " + base::describe(e));
          } catch (...) {
            _abort_solve(operation, "Error running model: unknown failure");
          }
        });
  } catch (const std::exception& e) {
    _abort_solve(operation, "Error running model: " + base::describe(e));
  }
}

void RunsPart::_handle_solver_message(const OperationPtr& operation, const Json& message) {
  std::optional<int> status;
  long pid = 0;
  attempt([&] {
    if (!_solver_process) return;
    _solver_process->wait(MESSAGE_EXIT_WAIT_S);
    status = _solver_process->wait_status();
    pid = _solver_process->pid();
  });
  _handle_solver_outcome(operation, runs::decode_solver_outcome(message, status, pid));
}

// The message was read and the child had its short while to end.
void RunsPart::_handle_solver_outcome(const OperationPtr& operation, runs::SolverOutcome outcome) {
  _cleanup_solver_ipc(false);
  window()._set_run_menu_running(false);
  _stop_run_timer();

  if (!outcome.succeeded()) {
    window()._append_output("\nError:\n" + outcome.error_text + "\n", session_of(operation));
    window().status_var.set("Error running model");
    window()._finish_foreground_operation(operation);
    return;
  }
  const Json& payload = outcome.payload;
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
        window()._run_feedback(operation, payload);
        return;  // the explanation worker finishes the operation
      } catch (const std::exception& e) {
        // The explanation could not start: the operation finishes below, as after a solve
        // without one.
        base::log_passed_over(base::log::WINDOW_CHANNEL, e);
      }
    } else {
      attempt([&] {
        window()._append_output(
            "\n[GenAI] Skipping explanation because solve did not produce a successful "
            "solution.\n",
            operation->session_id);
      });
    }
  }
  window()._finish_foreground_operation(operation);
}

void RunsPart::stop_model() {
  if (!_solver_process) return;
  attempt([&] { _solver_process->stop(STOP_GRACE_S); });
  _cleanup_solver_ipc(true);
  OperationPtr operation = window()._active_operation;
  attempt([&] { _stop_run_timer(); });
  attempt(
      [&] { window()._append_output("\nExecution stopped by user.\n", session_of(operation)); });
  attempt([&] { window().status_var.set("Execution stopped."); });
  attempt([&] { window()._set_run_menu_running(false); });
  window()._finish_foreground_operation(operation);
}

// Both flags end alike here: the window only reads its end of the pipe, so there is never
// data of its own left to write or to abandon.
void RunsPart::_cleanup_solver_ipc(bool /*cancel_queue_thread*/) {
  std::shared_ptr<SolverProcess> queue = _solver_queue;
  _solver_process.reset();
  _solver_queue.reset();
  if (!queue) return;
  attempt([&] { queue->close_pipe(); });
}

// Reports a failure once the child may run: the child is stopped and released, the menu and
// the elapsed time are restored, and the operation ends whatever else fails.
void RunsPart::_abort_solve(const OperationPtr& operation, const std::string& text) {
  attempt([&] {
    if (_solver_process) _solver_process->stop(STOP_GRACE_S);
  });
  attempt([&] { _cleanup_solver_ipc(true); });
  attempt([&] { _stop_run_timer(); });
  attempt([&] { window()._set_run_menu_running(false); });
  attempt([&] { window().status_var.set(text); });
  attempt([&] { window()._append_output("\n" + text + "\n", session_of(operation)); });
  window()._finish_foreground_operation(operation);
}
