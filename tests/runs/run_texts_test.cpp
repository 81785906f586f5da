// The texts of a run: the solve report's pieces and status, the elapsed time, export names.
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "runs/export_script.hpp"
#include "runs/run_timer.hpp"
#include "runs/solve_report.hpp"

namespace {

using Pieces = std::vector<std::string>;
// Added to the report when the result has no stats field or an empty one, as the cases below show.
const char* NO_STATS = "\nNo detailed solver statistics available from velda.solve.\n";

// Checks the report pieces and the status text for each result.
TEST(SolveReport, PiecesAndStatusFollowTheResult) {
  struct Case {
    const char* result;
    const char* solver;
    Pieces pieces;
    std::string status;
  };
  // The status text is the message when it is a string, otherwise the status, and "Done" when both
  // are absent. A null objective and an empty solution are left out, while 0 is shown. Solution
  // entries keep the result's order (b before a), and numbers keep their written form, such as 1.0
  // and 1000000.0. A null message prints as None.
  const Case cases[] = {
      {R"({})", "scipy", {"\nSolver: scipy\n", "\nStatus: UNKNOWN\n", NO_STATS}, "Done"},
      {R"({"status": "optimal", "objective_value": 12.5, "solution": {"x": 1.0, "y": 2},
           "stats": {"runtime": 0.01}, "message": "ok"})",
       "gurobi",
       {"\nSolver: gurobi\n", "\nStatus: optimal\n", "Objective: 12.5\n", "Solution:\n",
        "  x: 1.0\n", "  y: 2\n", "\nSolver Statistics (from 'stats' field):\n",
        "  runtime: 0.01\n", "Message: ok\n"},
       "ok"},
      {R"({"status": "optimal", "objective_value": 1000000.0, "solution": {"b": 12.0, "a": 2}})",
       "scipy",
       {"\nSolver: scipy\n", "\nStatus: optimal\n", "Objective: 1000000.0\n", "Solution:\n",
        "  b: 12.0\n", "  a: 2\n", NO_STATS},
       "optimal"},
      {R"({"status": "s", "objective_value": null, "solution": {}, "stats": {}})",
       "gurobi",
       {"\nSolver: gurobi\n", "\nStatus: s\n", NO_STATS},
       "s"},
      {R"({"status": "s", "objective_value": 0, "stats": "fast", "message": null})",
       "gurobi",
       {"\nSolver: gurobi\n", "\nStatus: s\n", "Objective: 0\n",
        "\nSolver Statistics (from 'stats' field):\n", "fast\n", "Message: None\n"},
       "s"},
      {R"({"status": "", "message": ""})",
       "gurobi",
       {"\nSolver: gurobi\n", "\nStatus: \n", NO_STATS, "Message: \n"},
       ""},
  };
  for (const auto& c : cases) {
    auto r = base::Json::parse(c.result);
    EXPECT_EQ(runs::solve_report_pieces(r, c.solver), c.pieces) << c.result;
    EXPECT_EQ(runs::solve_report_status(r), c.status) << c.result;
  }
}

// A non-string status, a non-object solution or a non-object result throws base::Error instead of
// yielding partial pieces. A non-string message does the same for the status.
TEST(SolveReport, ResultsThatCannotBeLaidOutAreRefusedWhole) {
  for (const char* bad : {R"({"status": 3})", R"({"solution": [1, 2]})", R"([1])"})
    EXPECT_THROW(runs::solve_report_pieces(base::Json::parse(bad), "gurobi"), base::Error) << bad;
  EXPECT_THROW(runs::solve_report_status(base::Json::parse(R"({"message": 5})")), base::Error);
}

// Hours do not wrap and can exceed two digits: 3723 s is 01:02:03 and 360000 s is 100:00:00.
// Negative input shows as zero.
TEST(RunTimer, ElapsedText) {
  const std::pair<long long, const char*> cases[] = {
      {0, "Elapsed 00:00:00"},       {59, "Elapsed 00:00:59"}, {3723, "Elapsed 01:02:03"},
      {360000, "Elapsed 100:00:00"}, {-5, "Elapsed 00:00:00"},
  };
  for (const auto& [secs, text] : cases) EXPECT_EQ(runs::elapsed_text(secs), text) << secs;
}

// The count equals floor(now) minus floor(started). For example, 10.9 to 11.2 gives 11 - 10 = 1
// after only 0.3 s, and 10.5 to 12.4 gives 2. A backward clock gives 0.
TEST(RunTimer, CountsTheWholeSecondBoundariesPassed) {
  struct Case {
    double started, now;
    long long whole;
  };
  const Case cases[] = {
      {10.9, 11.2, 1},  // 0.3 s, across one boundary
      {10.0, 10.99, 0},  {10.5, 12.4, 2},
      {100.0, 100.0, 0}, {12.0, 11.0, 0},  // a clock that went back
  };
  for (const auto& c : cases)
    EXPECT_EQ(runs::elapsed_whole_seconds(c.started, c.now), c.whole) << c.started << " " << c.now;
}

// The name is the file's stem plus "_", the solver and ".py", and any solver other than gurobi
// becomes scipy. Only the last extension is removed: a leading-dot name stays whole, and a dot in
// the folder is ignored. An absent or empty path gives "model".
TEST(ExportScript, DefaultFileNames) {
  struct Case {
    std::optional<std::string> model_file;
    const char* solver;
    const char* name;
  };
  const Case cases[] = {
      {std::nullopt, "gurobi", "model_gurobi.py"},
      {std::nullopt, "scipy", "model_scipy.py"},
      {std::string(""), "scipy", "model_scipy.py"},
      {std::string("/w/diet.mod"), "gurobi", "diet_gurobi.py"},
      {std::string("/w/diet.mod"), "other", "diet_scipy.py"},
      {std::string("/w/my.diet.mod"), "scipy", "my.diet_scipy.py"},
      {std::string("/w/.hidden"), "gurobi", ".hidden_gurobi.py"},
      {std::string("/w.d/model"), "gurobi", "model_gurobi.py"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runs::export_default_name(c.model_file, c.solver), c.name) << c.name;
}

// Only trailing line feeds are removed; trailing spaces, as in "x  ", remain.
TEST(ExportScript, WholeProgramWithoutTrailingLineFeeds) {
  EXPECT_EQ(runs::export_text("a\nb\nc\n\n"), "a\nb\nc");
  EXPECT_EQ(runs::export_text("print(1)\n"), "print(1)");
  EXPECT_EQ(runs::export_text("x  \n"), "x  ");
}

}  // namespace
