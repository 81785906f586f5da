// Export Model: the empty-model warning, compile failures, the lock.
#include <gtest/gtest.h>

#include "tests/runs/solve_fixture.hpp"

namespace {

class ExportWindow : public runs_test::SolveWindow {};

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
  std::string detail = text.substr(head.size(), text.find("\n\n", head.size()) - head.size());
  EXPECT_NE(detail.find(": "), std::string::npos);
  EXPECT_NE(text.find("\n\nTraceback (most recent call last):\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - detail.size() - 1), detail + "\n");
  EXPECT_EQ(status(), "Error: Export failed: " + detail);
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-message"), "Export failed:\n" + detail);
  EXPECT_EQ(boxes[0].option("-icon"), "error");
  EXPECT_TRUE(dialogs().calls_of("tk_getSaveFile").empty());
}

TEST_F(ExportWindow, RefusedWhileAnOperationRuns) {
  VUZOVU::OperationStart start;
  start.kind = "genai-generate";
  start.label = "Generate";
  start.header = "GenAI: Generating model and data...";
  start.status = "Generating...";
  auto op = win()._start_foreground_operation(start);
  ASSERT_TRUE(op);
  size_t sessions = win()._output_session_ids.size();
  put_model("minimize z: 0;", "");
  win().export_model();
  EXPECT_EQ(win()._output_session_ids.size(), sessions);
  EXPECT_TRUE(dialogs().calls_of("tk_getSaveFile").empty());
  win()._finish_foreground_operation(op);
}

}  // namespace
