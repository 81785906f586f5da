// A solve as a user runs it: open a model and its data from the File menu, press Ctrl+R, read
// the report in the output panel; a long solve shows "Stop Model", ticks, and stops.
#include <gtest/gtest.h>
#include <cstdio>

#include "base/paths.hpp"
#include "tests/editors/editors_fixture.hpp"
#include "tests/runs/market_split.hpp"
#include "velda/core/velda_core.hpp"

namespace {

class SolveAsUser : public corvane_test::EditorsTest {
 protected:
  // Opens a model and a data file through the File menu and its open dialogs.
  void open_files(const std::string& model, const std::string& data) {
    dialogs().answer("tk_getOpenFile", model);
    menu_invoke("File", "Open Model...");
    dialogs().answer("tk_getOpenFile", data);
    menu_invoke("File", "Open Data...");
    ASSERT_EQ(win().model_file, model);
    ASSERT_EQ(win().data_file, data);
  }
  std::string output() { return text_of(win().output_text); }
  std::string run_entry() { return win().run_menu.call({"entrycget", 0, "-label"}); }
  std::string elapsed() { return win().status_runtime_var.get(); }
  // The seconds of "Elapsed HH:MM:SS", or -1 when the text is not of that form.
  int elapsed_seconds() {
    int h = 0, m = 0, s = 0;
    char rest = 0;
    if (std::sscanf(elapsed().c_str(), "Elapsed %d:%d:%d%c", &h, &m, &s, &rest) != 3) return -1;
    return (h * 60 + m) * 60 + s;
  }
};

TEST_F(SolveAsUser, CtrlRSolvesTheOpenExampleIntoTheOutput) {
  for (const char* ext : {".mod", ".dat"})
    base::write_file(workspace_->path(std::string("knapsack") + ext),
                     base::read_file(std::string(CORVANE_SOURCE_DIR) + "/examples/knapsack" + ext));
  open_files(workspace_->path("knapsack.mod"), workspace_->path("knapsack.dat"));
  win().editor_notebook.call({"select", win().model_frame.path()});
  press(win().model_text, "<Control-r>");
  ASSERT_TRUE(pump_until([&] { return output().find("\nMessage: ") != std::string::npos; }, 30000))
      << output();
  Json direct = velda::core::solve(workspace_->path("knapsack.mod"),
                                   workspace_->path("knapsack.dat"), "gurobi");
  EXPECT_NE(output().find("\nStatus: optimal\nObjective: " + base::str(direct["objective_value"]) +
                          "\nSolution:\n  take[1]: "),
            std::string::npos)
      << output();
  EXPECT_EQ(win().status_var.get(), direct["message"].get<std::string>());
  EXPECT_EQ(run_entry(), "Solve Model");
  EXPECT_EQ(win().model_text.cget("-state"), "normal");
}

TEST_F(SolveAsUser, LongSolveShowsStopModelTicksAndStopsFromTheMenu) {
  base::write_file(workspace_->path("split.mod"), runs_test::MARKET_SPLIT_MODEL);
  base::write_file(workspace_->path("split.dat"), runs_test::market_split_data(5, 40, 3));
  open_files(workspace_->path("split.mod"), workspace_->path("split.dat"));
  press(win().data_text, "<Control-r>");
  // The open data file is checked beside the window first; then the child starts.
  ASSERT_TRUE(pump_until([&] { return run_entry() == "Stop Model"; }));
  EXPECT_EQ(win().run_menu.call({"entrycget", 0, "-accelerator"}), "");
  EXPECT_EQ(win().model_text.cget("-state"), "disabled");
  EXPECT_EQ(win().status_var.get(), "Solving model...");
  // The ticker counts whole seconds; a loaded machine may skip one, so wait for the count to
  // pass 1 and then to move on.
  int first = 0;
  ASSERT_TRUE(pump_until([&] { return (first = elapsed_seconds()) >= 1; })) << elapsed();
  ASSERT_TRUE(pump_until([&] { return elapsed_seconds() > first; })) << elapsed();
  menu_invoke("Solve", "Stop Model");
  EXPECT_EQ(run_entry(), "Solve Model");
  EXPECT_EQ(win().run_menu.call({"entrycget", 0, "-accelerator"}), "Ctrl+R");
  EXPECT_EQ(elapsed(), "");
  EXPECT_EQ(win().status_var.get(), "Execution stopped.");
  const std::string tail = "\nExecution stopped by user.\n";
  std::string out = output();
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(win().model_text.cget("-state"), "normal");
}

}  // namespace
