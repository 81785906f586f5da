// The shipped examples, opened, edited, undone and saved as a user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/text.hpp"
#include "tests/editors/editors_fixture.hpp"

using corvane_test::EditorsTest;

namespace {

class EditorExamples : public EditorsTest {};

TEST_F(EditorExamples, OpenEditUndoAndSaveEachExample) {
  namespace fs = std::filesystem;
  // The examples are looked for under the source tree's examples folder; when that folder is
  // absent the list stays empty and the test is skipped rather than failed.
  fs::path examples = fs::path(CORVANE_SOURCE_DIR) / "examples";
  std::vector<fs::path> models;
  if (fs::is_directory(examples))
    for (const auto& entry : fs::directory_iterator(examples))
      if (entry.path().extension() == ".mod") models.push_back(entry.path());
  if (models.empty()) GTEST_SKIP() << "no examples in " << examples;
  // directory_iterator gives no fixed order, so the models are sorted to keep each run's traces
  // and first failure in the same sequence.
  std::sort(models.begin(), models.end());

  for (const fs::path& source : models) {
    SCOPED_TRACE(source.filename().string());
    // Each .mod is paired with the .dat of the same stem; copy_file throws when that data file is
    // absent, failing the test.
    fs::path data_source = fs::path(source).replace_extension(".dat");
    std::string model = workspace_->path(source.filename().string());
    std::string data = workspace_->path(data_source.filename().string());
    // Copies go into the workspace so that the saves below never write over the shipped examples.
    fs::copy_file(source, model, fs::copy_options::overwrite_existing);
    fs::copy_file(data_source, data, fs::copy_options::overwrite_existing);
    std::string model_bytes = corvane_test::read_file(model);
    std::string data_bytes = corvane_test::read_file(data);

    dialogs().answer("tk_getOpenFile", model);
    win().open_model();
    dialogs().answer("tk_getOpenFile", data);
    win().open_data();
    ASSERT_EQ(text_of(win().model_text), model_bytes);
    ASSERT_EQ(text_of(win().data_text), data_bytes);
    ASSERT_TRUE(pump_until([&] { return focused() == win().data_text.path(); }));

    // A key typed in the data editor (the caret is left at the end), taken back with undo.
    win().data_text.call({"edit", "separator"});
    press(win().data_text, "<Key-x>");
    EXPECT_EQ(text_of(win().data_text), data_bytes + "x");
    press(win().data_text, "<Control-z>");
    EXPECT_EQ(text_of(win().data_text), data_bytes);

    // An edit in the model editor stays in the editor while the Data tab is saved.
    win().model_text.call({"insert", "end", "\n\n"});
    press(win().data_text, "<Control-s>");
    // Control-S saves only the shown Data tab, and the saved data loses its trailing newlines; the
    // model file on disk is still the copy.
    EXPECT_EQ(corvane_test::read_file(data), base::rstrip_newlines(data_bytes));
    EXPECT_EQ(corvane_test::read_file(model), model_bytes);

    win().editor_notebook.call({"select", win().model_frame.path()});
    ASSERT_TRUE(pump_until([&] { return focused() == win().model_text.path(); }));
    press(win().model_text, "<Control-s>");
    EXPECT_EQ(corvane_test::read_file(model), model_bytes + "\n\n");
  }
  // Each buffer was bound by its Open, so across all examples no save dialog and no message box
  // should have appeared.
  EXPECT_TRUE(dialogs().calls_of("tk_getSaveFile").empty());
  EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
}

}  // namespace
