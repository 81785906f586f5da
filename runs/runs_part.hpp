#pragma once
// The runs part of the main window: the solve in its child process, Stop, the run timer,
// the report of a solve and the script export.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "velda/window_core.hpp"
#include "velda/window_records.hpp"

class VUZOVU;
class SolverProcess;  // the running solve's child process and its pipe (runs/)
namespace runs {
struct SolverOutcome;  // what the child's message and wait status came to (runs/)
}

class RunsPart : public virtual WindowCore {
 public:
  RunsPart() = default;
  RunsPart(const RunsPart&) = delete;
  RunsPart& operator=(const RunsPart&) = delete;

  // The whole window this part belongs to, for what the other areas hold.
  VUZOVU& window();
  const VUZOVU& window() const;
  // --- Runs: shared state created by the constructor ---
  std::shared_ptr<SolverProcess> _solver_process;
  std::shared_ptr<SolverProcess> _solver_queue;  // the pipe of the same child
  std::string _current_solver_choice = "gurobi";
  std::optional<std::chrono::steady_clock::time_point> _run_started_at;
  std::optional<std::string> _run_timer_after_id;

  // --- Runs: solve, stop, timer, export ---
  bool _solver_alive() const;
  void run_model(bool explain_after_solve = false,
                 const std::optional<std::string>& model_file_override = std::nullopt,
                 const std::optional<std::string>& data_file_override = std::nullopt);
  void stop_model();
  void export_model();
  // One poll step of the solve `process` (a step of an earlier solve does nothing).
  void _poll_solver(const OperationPtr& operation, const std::weak_ptr<SolverProcess>& process);
  void _cleanup_solver_ipc(bool cancel_queue_thread);
  void _display_solve_results(const Json& results,
                              const std::optional<std::string>& session_id = std::nullopt,
                              const std::optional<std::string>& solver_choice = std::nullopt);
  void _start_run_timer();
  void _tick_run_timer();
  void _stop_run_timer();
  // Runs-internal steps.
  void _watch_solver_pipe(const OperationPtr& operation,
                          const std::shared_ptr<SolverProcess>& process);
  void _handle_solver_message(const OperationPtr& operation, const Json& message);
  // The decoded message of the current child: the report or the error, then the end of
  // the operation (or the hand-off to the explanation).
  void _handle_solver_outcome(const OperationPtr& operation, runs::SolverOutcome outcome);
  void _fail_solve(const OperationPtr& operation, const std::string& text);
  void _abort_solve(const OperationPtr& operation, const std::string& text);
  // What the window showed before a solve opened its output session: where a solve ends
  // before it writes or starts anything, the window goes back to it.
  struct ShownBeforeSolve {
    std::string status;
    std::optional<std::string> current_session;
    std::optional<std::string> viewing_session;
  };
  // The solve once the data text parsed (or needed no check): the names check, the question
  // about another program's change to a file it writes, the working files and the child.
  // `failure` is the data check's message, if it failed.
  void _solve_after_data_check(const OperationPtr& operation,
                               const std::optional<std::string>& failure,
                               const std::string& model_code, const std::string& data_code,
                               const std::string& solver_value, const ShownBeforeSolve& before);
  // Ends a solve that has written and started nothing: the operation ends, its output session
  // leaves the history, and the window shows what it showed before.
  void _withdraw_solve(const OperationPtr& operation, const ShownBeforeSolve& before);

 protected:
  ~RunsPart() = default;
};
