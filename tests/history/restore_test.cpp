/*
 * Checks Restore from the history menu. After a confirmation box, each field present in the
 * session's artifact record replaces its editor's text, forgets that editor's file, retitles its
 * tab "session snapshot", and sets the status. editors_with_files gives both editors text, file
 * paths and file-based tab titles, so both the changes and the untouched parts can be seen. The
 * second test covers a session without a snapshot, a declined confirmation and a running
 * operation, and each leaves the editors as they were.
 */
#include <gtest/gtest.h>

#include "tests/history/history_fixture.hpp"

namespace {

using history_test::HistoryTest;

class Restore : public HistoryTest {
 protected:
  std::string tab_title(const tk::Widget& page) {
    return win().editor_notebook.call({"tab", page.path(), "-text"});
  }
  // Editors, files and tab titles as a user would see them before a restore.
  void editors_with_files() {
    set_text(win().model_text, "current model");
    set_text(win().data_text, "current data");
    win().model_file = workspace_->path("m.mod");
    win().data_file = workspace_->path("d.dat");
    win().editor_notebook.call({"tab", win().model_frame.path(), "-text", "Model: m.mod"});
    win().editor_notebook.call({"tab", win().data_frame.path(), "-text", "Data: d.dat"});
  }
};

TEST_F(Restore, PresentPartsReplaceTheirEditorsAndForgetTheirFiles) {
  struct Case {
    const char* name;
    Json record;
    std::string model, data, model_tab, data_tab;
    bool model_file_kept, data_file_kept;
  };
  // An empty data_text still counts as present: it empties the data editor and drops the data
  // file. An absent model_text leaves the model editor, its file and its tab alone.
  const std::vector<Case> cases = {
      {"both parts", Json{{"model_text", "snap model\n\n"}, {"data_text", ""}}, "snap model\n\n",
       "", "Model: session snapshot", "Data: session snapshot", false, false},
      {"data part only", Json{{"data_text", "snap data"}}, "current model", "snap data",
       "Model: m.mod", "Data: session snapshot", true, false},
  };
  for (const auto& c : cases) {
    // A new window per case keeps one restore's editor changes out of the next case.
    fresh_window();
    const auto ids = open_sessions({"Solve: a"});
    win()._output_session_artifacts[ids[0]] = c.record;
    editors_with_files();
    choose(0, "Restore");
    ASSERT_EQ(boxes().size(), 1u) << c.name;
    EXPECT_EQ(boxes()[0].option("-title"), "Restore Model") << c.name;
    EXPECT_EQ(boxes()[0].option("-message"),
              "Restore the selected model/data pair into the editors?")
        << c.name;
    EXPECT_EQ(text_of(win().model_text), c.model) << c.name;
    EXPECT_EQ(text_of(win().data_text), c.data) << c.name;
    EXPECT_EQ(win().model_file.has_value(), c.model_file_kept) << c.name;
    EXPECT_EQ(win().data_file.has_value(), c.data_file_kept) << c.name;
    EXPECT_EQ(tab_title(win().model_frame), c.model_tab) << c.name;
    EXPECT_EQ(tab_title(win().data_frame), c.data_tab) << c.name;
    EXPECT_EQ(win().status_var.get(), "Model restored from session") << c.name;
  }
}

TEST_F(Restore, NothingChangesWithoutASnapshotOnNoOrWhileAnOperationRuns) {
  const auto ids = open_sessions({"Solve: a"});
  editors_with_files();
  auto unchanged = [&](const char* name) {
    EXPECT_EQ(text_of(win().model_text), "current model") << name;
    EXPECT_EQ(text_of(win().data_text), "current data") << name;
    EXPECT_TRUE(win().model_file && win().data_file) << name;
    EXPECT_EQ(tab_title(win().model_frame), "Model: m.mod") << name;
    EXPECT_NE(win().status_var.get(), "Model restored from session") << name;
  };

  // Called directly with an empty record, it shows the Models information box instead of a
  // confirmation.
  win()._output_session_artifacts[ids[0]] = Json::object();
  win()._restore_session_model();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-title"), "Models");
  EXPECT_EQ(boxes()[0].option("-message"),
            "No saved model/data pair is associated with the selected session.");
  unchanged("no snapshot");

  win()._output_session_artifacts[ids[0]] = Json{{"model_text", "snap"}};
  // Clearing the dialogs makes the box count below reflect only this attempt's confirmation.
  dialogs().clear();
  dialogs().answer("tk_messageBox", "no");
  choose(0, "Restore");
  EXPECT_EQ(boxes().size(), 1u);
  unchanged("answered no");

  auto operation = std::make_shared<ForegroundOperation>();
  operation->kind = "solve";
  operation->label = "Solve Model";
  // The running operation belongs to the very session being restored. The refusal appears both in
  // the box and in the status bar.
  operation->session_id = ids[0];
  win()._active_operation = operation;
  dialogs().clear();
  choose(0, "Restore");
  const std::string refusal =
      "Solve Model is already running. Wait for it to finish before starting Restore Model.";
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-title"), "Restore Model");
  EXPECT_EQ(boxes()[0].option("-message"), refusal);
  EXPECT_EQ(win().status_var.get(), refusal);
  unchanged("operation running");
}

}  // namespace
