// Solve Model's checks before the child starts, and the error of a solve that fails in the
// core coming back from the real corvane-solver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/paths.hpp"
#include "tests/runs/solve_fixture.hpp"

namespace {

using runs_test::SolveWindow;

// Each case fails the data check made before the child starts. The operation must end with the
// error in both the status and the session log, with no solve child running and no tmp folder
// created.
TEST_F(SolveWindow, FailedDataChecksEndTheOperationWithoutWritingFiles) {
  struct Case {
    const char* model;
    const char* data;
    bool open_data_file;
    std::string status;
  };
  // The first two cases declare a `...` value that the data never defines (`N` is not `n`; `xcost`
  // is not `cost`). Only the third opens a data file, and that is the case whose editor text gets
  // parsed and its parse error quoted.
  const Case cases[] = {
      {"int n = ...;\n", "N = 3;\n", false, "Error: Data missing for: n"},
      {"float cost[1..3] = ...;", "xcost = [1, 2, 3];", false, "Error: Data missing for: cost"},
      {"int n = ...;", "n = = 3;", true,
       "Error: Data file failed to parse: Line 1: Expected a value for 'n', found '='"},
  };
  for (const auto& c : cases) {
    put_model(c.model, c.data);
    // Unbinds any data file left by an earlier case, so only the case that asks for one has it.
    win().data_file.reset();
    if (c.open_data_file) {
      corvane_test::write_file(workspace_->path("d.dat"), "n = 3;");
      win().data_file = workspace_->path("d.dat");
    }
    win().run_model();
    // The data check of an open data file answers from beside the window.
    ASSERT_TRUE(pump_until([&] { return !win()._active_operation; })) << c.model;
    // Only a prefix is compared, so the status may carry more text after the expected message.
    EXPECT_EQ(status().substr(0, c.status.size()), c.status) << c.model;
    // The log holds the solve header, a blank line, and the whole status once, ending in a line
    // break.
    EXPECT_EQ(session_text(), "Solve: Solving model...\n\n" + status() + "\n") << c.model;
    EXPECT_FALSE(win()._active_operation);
    EXPECT_FALSE(solve_running());
    EXPECT_FALSE(base::exists(workspace_->path("tmp")));
  }
}

// With no open data file, `n = = 3;` passes the start checks. The bytes of both editors reach the
// working files unchanged, and the solve still finishes.
TEST_F(SolveWindow, UnparsableDataIsNotRefusedWithoutAnOpenDataFile) {
  put_model("this is not a model", "n = = 3;");
  win().run_model();
  EXPECT_TRUE(solve_done());
  EXPECT_EQ(corvane_test::read_file(workspace_->path("tmp/temp_model.mod")), "this is not a model");
  EXPECT_EQ(corvane_test::read_file(workspace_->path("tmp/temp_data.dat")), "n = = 3;");
}

// The core rejects this model only after the child has started, so the operation stays active
// while the solver runs.
TEST_F(SolveWindow, CoreErrorComesBackAsTheErrorMessage) {
  put_model("this is not a model\n\n", "");
  win().run_model();
  ASSERT_TRUE(solve_running());
  EXPECT_TRUE(win()._active_operation);
  ASSERT_TRUE(solve_done());
  std::string text = session_text();
  const std::string head = "Solve: Solving model...\n\nError:\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // message, a blank line, then a trace that ends with the failure's kind and message
  auto blank = text.find("\n\nTraceback (most recent call last):\n", head.size());
  ASSERT_NE(blank, std::string::npos) << text;
  std::string message = text.substr(head.size(), blank - head.size());
  EXPECT_EQ(message,
            "Line 1: Expected a declaration, 'minimize', 'maximize' or 'subject to', found 'this'");
  // The traceback's last line repeats the message after the failure's kind, and a blank line
  // follows it.
  EXPECT_NE(text.find(": " + message + "\n\n", blank), std::string::npos) << text;
  EXPECT_EQ(status(), "Error running model");
  // A failed solve leaves the runtime field empty.
  EXPECT_EQ(win().status_runtime_var.get(), "");
}

// With a model file bound, the editor text is saved into it with the trailing blank lines dropped.
// The data path given is used in place of a working data file, so tmp exists but holds no
// temp_model.mod.
TEST_F(SolveWindow, OverridesAndOpenFilesChooseTheWorkingFiles) {
  corvane_test::write_file(workspace_->path("m.mod"), "old");
  win().model_file = workspace_->path("m.mod");
  put_model("minimize z: 0;\n\n", "");
  win().run_model(false, std::string(""), workspace_->path("over.dat"));
  EXPECT_EQ(corvane_test::read_file(workspace_->path("m.mod")), "minimize z: 0;");
  EXPECT_TRUE(base::exists(workspace_->path("over.dat")));
  EXPECT_TRUE(base::exists(workspace_->path("tmp")));
  EXPECT_FALSE(base::exists(workspace_->path("tmp/temp_model.mod")));
  EXPECT_TRUE(solve_done());
}

TEST_F(SolveWindow, UnwritableWorkingFolderIsReportedAndUnlocks) {
  // A plain file named tmp keeps the working folder from being made, so saving fails, yet the
  // operation must still be released.
  corvane_test::write_file(workspace_->path("tmp"), "a plain file");
  put_model("minimize z: 0;", "");
  win().run_model();
  // `rfind` at position 0 checks that the status starts with this prefix.
  EXPECT_EQ(status().rfind("Error saving temp files: ", 0), 0u) << status();
  EXPECT_FALSE(win()._active_operation);
  EXPECT_FALSE(solve_running());
}

// Before each solve, both files' times are set back to a fixed second. A different modification
// second afterwards means the file was written again.
TEST_F(SolveWindow, AWorkingFileIsWrittenOnlyWhenItsBytesDiffer) {
  const std::string model_path = workspace_->path("tmp/temp_model.mod");
  const std::string data_path = workspace_->path("tmp/temp_data.dat");
  auto backdate = [&](const std::string& path) {
    // Sets both access and modification times to 1000000000 seconds, nanoseconds 0.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0) << path;
  };
  auto written_again = [&](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Any second other than the backdated one counts as a rewrite.
    return st.st_mtim.tv_sec != 1000000000;
  };
  put_model("minimize z: 0;", "");
  win().run_model();
  ASSERT_TRUE(solve_done());
  // Each case solves again with these texts and says which files must have been rewritten.
  struct Case {
    const char* model;
    const char* data;
    bool model_written, data_written;
  };
  // The second case keeps the length and changes one byte, so a size check alone would miss it.
  // The last case repeats the previous texts, so neither file is rewritten.
  const Case cases[] = {
      {"minimize z: 0;", "", false, false},       // the same texts
      {"minimize z: 1;", "", true, false},        // same length, other bytes
      {"minimize z: 1;", "n = 1;", false, true},  // the data grew
      {"minimize z: 1; ", "n = 2;", true, true},  // both changed
      {"minimize z: 1; ", "n = 2;", false, false},
  };
  for (const auto& c : cases) {
    backdate(model_path);
    backdate(data_path);
    put_model(c.model, c.data);
    win().run_model();
    ASSERT_TRUE(solve_done()) << c.model;
    EXPECT_EQ(written_again(model_path), c.model_written) << c.model << " / " << c.data;
    EXPECT_EQ(written_again(data_path), c.data_written) << c.model << " / " << c.data;
    EXPECT_EQ(corvane_test::read_file(model_path), c.model);
    EXPECT_EQ(corvane_test::read_file(data_path), c.data);
  }
}

}  // namespace
