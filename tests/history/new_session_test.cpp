/*
 * Checks new_session. After a confirmation box, it clears the editors, their file paths and tab
 * titles, the whole output history and the .velda_session file, then writes "Session cleared."
 * into the read-only output panel. busy_window sets up edited texts, open file paths, renamed
 * tabs, a selected data tab, two sessions and a saved file, so that each reset can be observed.
 * The other tests cover declining the box, a running operation, and a session file that cannot be
 * removed, where the error is logged and the clearing still completes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "tests/history/history_fixture.hpp"

namespace {

using history_test::HistoryTest;

class NewSession : public HistoryTest {
 protected:
  // A window with open files, editor texts and two sessions in its history and its file.
  void busy_window() {
    set_text(win().model_text, "minimize z: x;");
    set_text(win().data_text, "param n := 3;");
    // The undo separator after the typed text lets the later Control-z bring back exactly this
    // text once new_session has emptied the editor.
    win().model_text.call({"edit", "separator"});
    win().model_file = workspace_->path("plan.mod");
    win().data_file = workspace_->path("plan.dat");
    win().editor_notebook.call({"tab", win().model_frame.path(), "-text", "Model: plan.mod"});
    win().editor_notebook.call({"tab", win().data_frame.path(), "-text", "Data: plan.dat"});
    // The data tab is selected so the test can see new_session switch back to the model tab.
    win().editor_notebook.call({"select", win().data_frame.path()});
    open_sessions({"Solve: a", "Export model..."});
    // Writes the session file now, so its removal by new_session can be checked.
    win()._save_session();
  }
  std::string session_file() { return workspace_->path(".velda_session"); }
};

TEST_F(NewSession, ClearsEditorsHistoryAndFileLeavesOpenWindowsAndTheEditorCanUndoIt) {
  busy_window();
  ASSERT_TRUE(base::exists(session_file()));
  // A preview window opened beforehand survives new_session: the same toplevel is still listed
  // afterwards.
  choose(0, "Preview");
  const auto previews = toplevels_titled("Preview Session Model");
  ASSERT_EQ(previews.size(), 1u);
  win().new_session();
  EXPECT_EQ(toplevels_titled("Preview Session Model"), previews);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-title"), "New Session");
  EXPECT_EQ(boxes()[0].option("-message"),
            "Are you sure you want to proceed? This will clear the current editors and session "
            "history.");
  EXPECT_EQ(text_of(win().output_text), "Session cleared.\n");
  EXPECT_EQ(win().output_text.cget("-state"), "disabled");
  EXPECT_EQ(win().status_var.get(), "Session cleared.");
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(base::exists(session_file()));
  EXPECT_TRUE(win()._output_sessions.empty());
  EXPECT_TRUE(win()._output_session_artifacts.empty());
  for (const auto* table : {&win()._output_session_display, &win()._output_session_label,
                            &win()._output_session_timestamp})
    EXPECT_TRUE(table->empty());
  EXPECT_TRUE(win()._output_session_ids().empty());
  EXPECT_EQ(win()._current_output_session_id, std::nullopt);
  EXPECT_EQ(win()._viewing_output_session_id, std::nullopt);
  EXPECT_EQ(win().model_file, std::nullopt);
  EXPECT_EQ(win().data_file, std::nullopt);
  EXPECT_EQ(text_of(win().model_text), "");
  EXPECT_EQ(text_of(win().data_text), "");
  EXPECT_EQ(win().editor_notebook.call({"tab", win().model_frame.path(), "-text"}), "Model");
  EXPECT_EQ(win().editor_notebook.call({"tab", win().data_frame.path(), "-text"}), "Data");
  EXPECT_EQ(win().editor_notebook.call({"select"}), win().model_frame.path());

  // Undo in the cleared model editor restores the old text, so the clearing is kept as an undoable
  // edit.
  focus_on(win().model_text.path());
  ip().call({"event", "generate", win().model_text.path(), "<Control-z>"});
  pump();
  EXPECT_EQ(text_of(win().model_text), "minimize z: x;");
}

TEST_F(NewSession, AnsweringNoChangesNothing) {
  busy_window();
  // The file contents are captured to prove that a declined confirmation rewrites nothing.
  const std::string file_before = corvane_test::read_file(session_file());
  const auto rows_before = rows();
  dialogs().answer("tk_messageBox", "no");
  win().new_session();
  EXPECT_EQ(rows(), rows_before);
  EXPECT_EQ(win()._output_session_ids().size(), 2u);
  EXPECT_EQ(text_of(win().model_text), "minimize z: x;");
  EXPECT_TRUE(win().model_file.has_value());
  EXPECT_EQ(corvane_test::read_file(session_file()), file_before);
  EXPECT_NE(text_of(win().output_text), "Session cleared.\n");
}

// With an operation active, a refusal box naming its label replaces the confirmation, and the two
// sessions and the model text remain.
TEST_F(NewSession, ARunningOperationRefusesIt) {
  busy_window();
  auto operation = std::make_shared<ForegroundOperation>();
  operation->kind = "solve";
  operation->label = "Solve Model";
  win()._active_operation = operation;
  win().new_session();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-title"), "New Session");
  EXPECT_EQ(boxes()[0].option("-message"),
            "Solve Model is already running. Wait for it to finish before starting New Session.");
  EXPECT_EQ(win()._output_session_ids().size(), 2u);
  EXPECT_EQ(text_of(win().model_text), "minimize z: x;");
}

TEST_F(NewSession, ASessionFileThatCannotBeRemovedIsLoggedAndTheRestStillRuns) {
  open_sessions({"Solve: a"});
  // The pending save is flushed so the file exists on disk before it is swapped for a directory of
  // the same name, which makes its removal fail.
  win()._flush_session_save();
  std::filesystem::create_directory(session_file() + "_dir");
  std::filesystem::remove(session_file());
  std::filesystem::rename(session_file() + "_dir", session_file());
  std::vector<base::log::Record> records;
  std::mutex m;
  auto& logger = base::log::get("velda.velda_ide_bootstrap");
  // Collects every record the bootstrap logger emits during new_session; the vector is guarded by
  // a mutex.
  const int handler = logger.add_handler([&](const base::log::Record& r) {
    std::lock_guard<std::mutex> lock(m);
    records.push_back(r);
  });
  win().new_session();
  // The handler is removed before the assertions, so later logging cannot change the record count.
  logger.remove_handler(handler);
  // Exactly one ERROR record is expected, with the fixed first line and a traceback, and the
  // history and panel are still cleared.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, base::log::ERROR);
  EXPECT_TRUE(base::starts_with(records[0].message,
                                "Failed to remove .velda_session file during new_session\n"));
  EXPECT_NE(records[0].message.find("Traceback"), std::string::npos);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(text_of(win().output_text), "Session cleared.\n");
  EXPECT_EQ(win().status_var.get(), "Session cleared.");
}

}  // namespace
