// A result large enough to be decoded beside the window reaches its session whole, in order,
// and ends the operation like a small one.
#include <gtest/gtest.h>

#include "tests/runs/solve_fixture.hpp"

namespace {

using runs_test::SolveWindow;

TEST_F(SolveWindow, LargeResultIsDecodedAsideAndReportedWhole) {
  const int n = 30000;  // a message of about 800 KB
  put_model(
      "int n = ...;\ndvar float+ x[1..n];\nminimize sum(i in 1..n) x[i];\n"
      "subject to {\n  forall(i in 1..n) x[i] >= 1;\n}",
      "n = " + std::to_string(n) + ";");
  win().solver.set("scipy");
  win().run_model();
  ASSERT_TRUE(solve_done(120000));
  std::string text = session_text();
  EXPECT_NE(
      text.find("\nStatus: optimal\nObjective: 30000.0\nSolution:\n  x[1]: 1.0\n  x[2]: 1.0\n"),
      std::string::npos)
      << text.substr(0, 300);
  auto last = text.find("  x[30000]: 1.0\n");
  ASSERT_NE(last, std::string::npos);
  EXPECT_LT(text.find("  x[29999]: 1.0\n"), last);
  EXPECT_EQ(text.find("Error"), std::string::npos);
  EXPECT_EQ(win().run_menu.call({"entrycget", 0, "-label"}), "Solve Model");
  EXPECT_EQ(win().model_text.cget("-state"), "normal");
}

}  // namespace
