// Whole solves through the real corvane-solver and the real core: the report of an example,
// a child killed from outside, Stop Model and the refusal while a child lives.
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "runs/solver_process.hpp"
#include "tests/runs/market_split.hpp"
#include "tests/runs/solve_fixture.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using runs_test::SolveWindow;

std::string example(const std::string& name) {
  return base::read_file(std::string(CORVANE_SOURCE_DIR) + "/examples/" + name);
}

// Whether the process is gone and collected: no zombie is left.
bool reaped(pid_t pid) {
  errno = 0;
  return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD && ::kill(pid, 0) < 0;
}

class SolveRun : public SolveWindow {
 protected:
  // Starts a solve that runs far longer than any test and returns its child's id.
  pid_t start_long_solve() {
    put_model(runs_test::MARKET_SPLIT_MODEL, runs_test::market_split_data(5, 40, 3));
    win().run_model();
    EXPECT_TRUE(solve_running());
    return solve_running() ? win()._solver_process->pid() : -1;
  }
};

TEST_F(SolveRun, ExampleReportLandsInItsSession) {
  for (const char* name : {"knapsack", "transport"}) {
    std::string model = example(std::string(name) + ".mod");
    std::string data = example(std::string(name) + ".dat");
    put_model(model, data);
    win().solver.set("scipy");
    win().run_model();
    std::string id = win()._active_operation->session_id;
    ASSERT_TRUE(solve_done()) << name;

    base::write_file(workspace_->path("m.mod"), base::rstrip_newlines(model));
    base::write_file(workspace_->path("d.dat"), base::rstrip_newlines(data));
    Json direct = velda::core::solve(workspace_->path("m.mod"), workspace_->path("d.dat"), "scipy");
    std::string expected = "Solve: Solving model...\n\nSolver: scipy\n\nStatus: " +
                           direct["status"].get<std::string>() +
                           "\nObjective: " + base::str(direct["objective_value"]) + "\nSolution:\n";
    for (const auto& [var, value] : direct["solution"].items())
      expected += "  " + var + ": " + base::str(value) + "\n";
    expected += "\nSolver Statistics (from 'stats' field):\n";
    std::string text = win()._output_sessions[id].get<std::string>();
    EXPECT_EQ(text.substr(0, expected.size()), expected) << name;
    std::string message = direct["message"].get<std::string>();
    EXPECT_EQ(text.substr(text.size() - message.size() - 10), "Message: " + message + "\n");
    EXPECT_EQ(status(), message);
    EXPECT_EQ(direct["status"], "optimal");
    EXPECT_EQ(win()._current_solver_choice, "scipy");
  }
}

TEST_F(SolveRun, ChildKilledFromOutsideIsReportedAndUnlocks) {
  pid_t pid = start_long_solve();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(win().status_runtime_var.get().rfind("Elapsed 00:00:", 0), 0u);
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(solve_done());
  std::string tail = "\nError: Solver process terminated unexpectedly.\n";
  std::string text = session_text();
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(status(), "Error: Solver process terminated.");
  EXPECT_EQ(win().status_runtime_var.get(), "");
  EXPECT_EQ(win().model_text.cget("-state"), "normal");
  EXPECT_EQ(win().data_text.cget("-state"), "normal");
  EXPECT_TRUE(pump_until([&] { return reaped(pid); }));
}

TEST_F(SolveRun, StopEndsTheChildAndLeavesNoZombie) {
  pid_t pid = start_long_solve();
  ASSERT_GT(pid, 0);
  // Let the child get into its solve before stopping it.
  ASSERT_TRUE(pump_until([&] { return win().status_runtime_var.get() == "Elapsed 00:00:01"; }));
  win().stop_model();
  EXPECT_TRUE(reaped(pid));  // ended and collected before stop_model returned
  EXPECT_FALSE(solve_running());
  EXPECT_FALSE(win()._active_operation);
  std::string tail = "\nExecution stopped by user.\n";
  std::string text = session_text();
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(status(), "Execution stopped.");
  EXPECT_EQ(win().status_runtime_var.get(), "");
  // A stop with nothing running changes nothing.
  win().status_var.set("quiet");
  win().stop_model();
  EXPECT_EQ(status(), "quiet");
  EXPECT_EQ(session_text(), text);
}

TEST_F(SolveRun, RefusesASecondSolveWhileTheChildLives) {
  pid_t pid = start_long_solve();
  ASSERT_GT(pid, 0);
  size_t sessions = win()._output_session_ids().size();
  win().run_model();
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-title"), "Solve Model");
  EXPECT_EQ(boxes[0].option("-message"), "Model is already running.");
  EXPECT_EQ(win()._output_session_ids().size(), sessions);
  EXPECT_EQ(win()._solver_process->pid(), pid);
  win().stop_model();
  EXPECT_TRUE(reaped(pid));
}

TEST_F(SolveRun, CtrlRDoesNothingAtAllWhileTheChildLives) {
  pid_t pid = start_long_solve();
  ASSERT_GT(pid, 0);
  size_t sessions = win()._output_session_ids().size();
  dialogs().clear();
  press(win().model_text, "<Control-r>");
  EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
  EXPECT_EQ(win()._output_session_ids().size(), sessions);
  EXPECT_EQ(win()._solver_process->pid(), pid);
  win().stop_model();
  EXPECT_TRUE(reaped(pid));
}

TEST_F(SolveRun, InterruptOfASolveStopsItsChild) {
  pid_t pid = start_long_solve();
  ASSERT_GT(pid, 0);
  win().interrupt_active_operation();
  EXPECT_TRUE(reaped(pid));
  EXPECT_FALSE(win()._active_operation);
  std::string tail = "\nExecution stopped by user.\n";
  std::string text = session_text();
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(win().run_menu.call({"entrycget", 0, "-label"}), "Solve Model");
}

}  // namespace

TEST_F(SolveRun, TheSessionFileWaitsForARunningSolveButNotForever) {
  const std::string path = workspace_->path(".velda_session");
  pid_t pid = start_long_solve();
  ASSERT_GT(pid, 0);
  const std::string sid = win()._active_operation->session_id;
  auto saved = [&](const std::string& text) {
    return base::exists(path) && corvane_test::read_file(path).find(text) != std::string::npos;
  };
  // Well past the usual short delay of a rewrite, with the child still running: not written.
  bool passed = false;
  ip().after(600, [&] { passed = true; });
  ASSERT_TRUE(pump_until([&] { return passed; }));
  ASSERT_TRUE(solve_running());
  EXPECT_FALSE(saved(sid));
  // A long solve still has its start on disk while it runs.
  ASSERT_TRUE(pump_until([&] { return saved(sid); }, 30000));
  EXPECT_TRUE(solve_running());
  // Once no child runs, the next change is written after the usual delay.
  win().stop_model();
  EXPECT_TRUE(pump_until([&] { return saved("Execution stopped by user."); }, 30000));
}
