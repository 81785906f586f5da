// Export Model: the empty-model warning, compile failures, the lock.
#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "tests/runs/solve_fixture.hpp"
#include "velda/core/velda_core.hpp"

namespace {

// example reads a file from the examples folder of the source tree that CORVANE_SOURCE_DIR names.
class ExportWindow : public runs_test::SolveWindow {
 protected:
  std::string example(const std::string& file) {
    return base::read_file(std::string(CORVANE_SOURCE_DIR) + "/examples/" + file);
  }
};

// The save dialog suggests the model's stem joined with the solver. The written file is compared
// with the compiler's own output for the same texts.
TEST_F(ExportWindow, WritesTheWholeProgramUnderTheChosenName) {
  std::string model = example("knapsack.mod"), data = example("knapsack.dat");
  put_model(model, data);
  win().model_file = workspace_->path("knapsack.mod");  // not on disk: the editors count
  win().solver.set("scipy");
  std::string dest = workspace_->path("out.py");
  // The dialog stub returns dest for the next tk_getSaveFile call.
  dialogs().answer("tk_getSaveFile", dest);
  win().export_model();

  auto asked = dialogs().calls_of("tk_getSaveFile");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].option("-initialfile"), "knapsack_scipy.py");
  EXPECT_EQ(asked[0].option("-defaultextension"), ".py");
  EXPECT_EQ(asked[0].option("-filetypes"), "{{Python files} *.py} {{All files} *.*}");
  // The reference is compiled from the editor texts with trailing line feeds stripped, so any
  // difference lies in the export itself.
  std::string program =
      velda::core::RIRCompiler()
          .compile_model(base::rstrip_newlines(model), base::rstrip_newlines(data), "scipy")
          .program;
  ASSERT_FALSE(program.empty());
  // The whole program, its last line included, without trailing line feeds.
  EXPECT_EQ(corvane_test::read_file(dest), base::rstrip_newlines(program));
  EXPECT_EQ(status(), "Exported model to " + dest);
  EXPECT_EQ(session_text(), "Export model...\n");
  EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
  EXPECT_FALSE(base::exists(workspace_->path("knapsack.mod")));
}

// No answer is queued for the save dialog, so the export meets a dialog that yields no file. The
// status and the session must then stay as they were after the header. With no model file the
// suggestion starts with "model", and the default solver gives gurobi.
TEST_F(ExportWindow, CancelWritesNothing) {
  put_model(example("diet.mod"), example("diet.dat"));
  win().status_var.set("before");
  win().export_model();
  ASSERT_EQ(dialogs().calls_of("tk_getSaveFile").size(), 1u);
  EXPECT_EQ(dialogs().calls_of("tk_getSaveFile")[0].option("-initialfile"), "model_gurobi.py");
  EXPECT_EQ(status(), "before");
  EXPECT_EQ(session_text(), "Export model...\n");
}

// The folder does not exist, so writing fails. The same one-line detail must appear in the
// session, the message box and the status.
TEST_F(ExportWindow, UnwritableDestinationIsAnUnexpectedError) {
  put_model(example("diet.mod"), example("diet.dat"));
  dialogs().answer("tk_getSaveFile", workspace_->path("no-such-folder/out.py"));
  win().export_model();
  std::string text = session_text();
  const std::string head = "Export model...\n\nUnexpected export error:\n";
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  // detail runs from the end of the header up to the next line feed. For a session text of head +
  // "IOError: x\n" it is "IOError: x".
  std::string detail = text.substr(head.size(), text.find('\n', head.size()) - head.size());
  EXPECT_EQ(detail.rfind("IOError: ", 0), 0u) << detail;
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-title"), "Export model");
  EXPECT_EQ(boxes[0].option("-message"), "Unexpected error:\n" + detail);
  EXPECT_EQ(status(), "Export failed: " + detail);
}

// A model of only spaces and line breaks counts as empty. The warning comes before any save
// dialog, and the session keeps just its header.
TEST_F(ExportWindow, BlankModelWarnsAndKeepsOnlyTheSessionHeader) {
  put_model("  \n\n   \n", "n = 1;");
  win().status_var.set("before");
  win().export_model();
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-title"), "Export model");
  EXPECT_EQ(boxes[0].option("-message"), "Model editor is empty.");
  EXPECT_EQ(boxes[0].option("-icon"), "warning");
  EXPECT_EQ(session_text(), "Export model...\n");
  EXPECT_EQ(status(), "before");
  EXPECT_TRUE(dialogs().calls_of("tk_getSaveFile").empty());
}

TEST_F(ExportWindow, CompileFailureIsReportedWithItsTrace) {
  put_model("this is not a model\n", "");
  win().export_model();
  std::string text = session_text();
  const std::string head = "Export model...\n\nExport failed:\n";
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  // Here detail runs up to the first blank line, which separates it from the traceback that
  // follows.
  std::string detail = text.substr(head.size(), text.find("\n\n", head.size()) - head.size());
  EXPECT_NE(detail.find(": "), std::string::npos);
  EXPECT_NE(text.find("\n\nTraceback (most recent call last):\n"), std::string::npos);
  // The session must also end with the detail line repeated after the traceback.
  EXPECT_EQ(text.substr(text.size() - detail.size() - 1), detail + "\n");
  EXPECT_EQ(status(), "Error: Export failed: " + detail);
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-message"), "Export failed:\n" + detail);
  EXPECT_EQ(boxes[0].option("-icon"), "error");
  EXPECT_TRUE(dialogs().calls_of("tk_getSaveFile").empty());
}

// A running foreground operation holds the window's lock, so the export is refused with a box
// instead of a dialog.
TEST_F(ExportWindow, RefusedWhileAnOperationRuns) {
  VUZOVU::OperationStart start;
  start.kind = "genai-generate";
  start.label = "Generate";
  start.header = "GenAI: Generating model and data...";
  start.status = "Generating...";
  auto op = win()._start_foreground_operation(start);
  ASSERT_TRUE(op);
  // The session count taken here shows that the refused export opens no new session.
  size_t sessions = win()._output_session_ids().size();
  put_model("minimize z: 0;", "");
  win().export_model();
  EXPECT_EQ(win()._output_session_ids().size(), sessions);
  EXPECT_TRUE(dialogs().calls_of("tk_getSaveFile").empty());
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-title"), "Export model");
  // Ends the operation started above so that the lock is released.
  win()._finish_foreground_operation(op);
}

}  // namespace
