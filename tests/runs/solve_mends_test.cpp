// The poll's guards: a step of an earlier solve leaves the current one alone, a child that
// reported and ended before the poll looked is a success, a report that cannot be written
// still ends the operation, and the hand-off to Solve & Explain.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "runs/solver_process.hpp"
#include "tests/runs/market_split.hpp"
#include "tests/runs/solve_fixture.hpp"

namespace {

using runs_test::SolveWindow;

const char* QUICK_MODEL = "dvar float+ x;\nminimize x;\nsubject to {\n  x >= 2;\n}";
const char* INFEASIBLE_MODEL = "dvar float+ x;\nminimize x;\nsubject to {\n  x <= -1;\n}";
const char* SKIP_LINE =
    "\n[GenAI] Skipping explanation because solve did not produce a successful solution.\n";

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(SolveWindow, PollOfAnEarlierSolveLeavesTheCurrentOneAlone) {
  put_model(runs_test::MARKET_SPLIT_MODEL, runs_test::market_split_data(5, 40, 3));
  win().run_model();
  OperationPtr first = win()._active_operation;
  std::weak_ptr<SolverProcess> first_child = win()._solver_process;
  win().stop_model();

  put_model(QUICK_MODEL, "");
  win().run_model();
  OperationPtr second = win()._active_operation;
  ASSERT_TRUE(second);
  auto current = win()._solver_process;
  // Let the new child report and end, then run the stale step before the new solve's own.
  ASSERT_TRUE(current->wait(30));
  std::string first_text = win()._output_sessions[first->session_id].get<std::string>();
  win()._poll_solver(first, first_child);
  EXPECT_EQ(win()._solver_process, current);
  EXPECT_EQ(win()._active_operation, second);
  EXPECT_EQ(win()._output_sessions[first->session_id].get<std::string>(), first_text);

  ASSERT_TRUE(solve_done());
  EXPECT_NE(session_text().find("\nStatus: optimal\nObjective: 2.0\n"), std::string::npos)
      << session_text();
}

TEST_F(SolveWindow, ChildThatReportedAndEndedBeforeThePollIsASuccess) {
  put_model(QUICK_MODEL, "");
  win().run_model();
  OperationPtr op = win()._active_operation;
  std::weak_ptr<SolverProcess> child = win()._solver_process;
  ASSERT_TRUE(win()._solver_process->wait(30));  // ended and collected; nothing read yet
  win()._poll_solver(op, child);
  EXPECT_FALSE(solve_running());
  EXPECT_FALSE(win()._active_operation);
  EXPECT_NE(session_text().find("\nStatus: optimal\n"), std::string::npos) << session_text();
  EXPECT_EQ(session_text().find("terminated unexpectedly"), std::string::npos);
}

TEST_F(SolveWindow, ClosingAfterTheChildEndedUnreadStopsItAndSavesTheStop) {
  put_model(QUICK_MODEL, "");
  win().run_model();
  const std::string sid = win()._active_operation->session_id;
  ASSERT_TRUE(win()._solver_process->wait(30));  // ended; its message is still unread
  dialogs().answer("tk_messageBox", "no");       // the typed model was never saved: Don't Save
  ip().call_obj({ip().call({"wm", "protocol", ".", "WM_DELETE_WINDOW"})});
  ASSERT_TRUE(win().destroyed());
  EXPECT_FALSE(solve_running());
  Json saved = Json::parse(corvane_test::read_file(workspace_->path(".velda_session")));
  EXPECT_EQ(saved["output_sessions"][sid],
            "Solve: Solving model...\n\nExecution stopped by user.\n");
}

TEST_F(SolveWindow, ResultOfAnUnexpectedKindStillEndsTheOperation) {
  put_model(runs_test::MARKET_SPLIT_MODEL, runs_test::market_split_data(5, 40, 3));
  win().run_model();
  OperationPtr op = win()._active_operation;
  pid_t pid = win()._solver_process->pid();
  win()._handle_solver_message(op, Json{{"kind", "success"}, {"payload", Json::array({1, 2})}});
  ::kill(pid, SIGKILL);  // the stand-in message did not come from the child, so end it here
  EXPECT_FALSE(win()._active_operation);
  EXPECT_FALSE(solve_running());
  EXPECT_EQ(status().rfind("Error writing the solve report: ValueError: ", 0), 0u) << status();
  EXPECT_TRUE(ends_with(session_text(), "\n" + status() + "\n")) << session_text();
  EXPECT_EQ(win().run_menu.call({"entrycget", 0, "-label"}), "Solve Model");
  EXPECT_EQ(win().status_runtime_var.get(), "");
  EXPECT_EQ(win().model_text.cget("-state"), "normal");
}

TEST_F(SolveWindow, SolveAndExplainHandsOnlyASuccessToTheExplanation) {
  put_model(QUICK_MODEL, "");
  win().run_model(true);
  OperationPtr op = win()._active_operation;
  ASSERT_TRUE(op && op->explain_after_solve);
  // After the report the operation stays with the explanation, which then finishes it.
  ASSERT_TRUE(pump_until([&] { return !solve_running(); }));
  EXPECT_EQ(win().run_menu.call({"entrycget", 0, "-label"}), "Solve Model");
  ASSERT_TRUE(solve_done());
  EXPECT_EQ(session_text().find(SKIP_LINE), std::string::npos);

  put_model(INFEASIBLE_MODEL, "");
  win().run_model(true);
  ASSERT_TRUE(solve_done());
  std::string text = session_text();
  EXPECT_NE(text.find("\nStatus: infeasible\n"), std::string::npos) << text;
  EXPECT_TRUE(ends_with(text, SKIP_LINE)) << text;
}

}  // namespace
