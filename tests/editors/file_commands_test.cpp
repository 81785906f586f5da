// New Model, Open and Save As as the user sees them: tab titles, bindings, cancelled dialogs,
// unreadable files, failed saves and the refusal while an operation runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.hpp"
#include "tests/editors/editors_fixture.hpp"

using corvane_test::EditorsTest;

namespace {

class EditorCommands : public EditorsTest {};

// The file-type lists in Tcl list form that the open and save dialogs are expected to receive as
// their -filetypes argument.
const char* kModelTypes = "{{Model files} *.mod} {{All files} *.*}";
const char* kDataTypes = "{{Data files} *.dat} {{All files} *.*}";

TEST_F(EditorCommands, TabTitlesFollowNewOpenAndSaveAs) {
  ::mkdir(workspace_->path("sub").c_str(), 0777);
  corvane_test::write_file(workspace_->path("sub/plant.mod"), "minimize 1;\n");
  corvane_test::write_file(workspace_->path("sub/plant.txt"), "n = 2;");
  // The Data tab is selected first, so opening a model can be seen to switch the selection to the
  // Model tab.
  win().editor_notebook.call({"select", win().data_frame.path()});

  dialogs().answer("tk_getOpenFile", workspace_->path("sub/plant.mod"));
  menu_invoke("File", "Open Model...");
  EXPECT_EQ(dialogs().calls_of("tk_getOpenFile")[0].args,
            (std::vector<std::string>{"-filetypes", kModelTypes}));
  EXPECT_EQ(tab_title(win().model_frame), "Model: plant.mod");
  EXPECT_EQ(tab_title(win().data_frame), "Data");
  EXPECT_EQ(selected_tab(), win().model_frame.path());
  EXPECT_TRUE(pump_until([&] { return focused() == win().model_text.path(); }));
  EXPECT_EQ(win().model_file, workspace_->path("sub/plant.mod"));
  EXPECT_FALSE(win().data_file);

  // A data file with a .txt extension is still opened; the tab title takes the file name whatever
  // its extension.
  dialogs().answer("tk_getOpenFile", workspace_->path("sub/plant.txt"));
  menu_invoke("File", "Open Data...");
  EXPECT_EQ(dialogs().calls_of("tk_getOpenFile")[1].args,
            (std::vector<std::string>{"-filetypes", kDataTypes}));
  EXPECT_EQ(text_of(win().data_text), "n = 2;");
  EXPECT_EQ(tab_title(win().data_frame), "Data: plant.txt");
  EXPECT_EQ(selected_tab(), win().data_frame.path());

  win().editor_notebook.call({"select", win().model_frame.path()});
  // Save As acts on the selected Model tab; the text loaded as "minimize 1;\n" reaches disk with
  // its trailing newline removed.
  dialogs().answer("tk_getSaveFile", workspace_->path("copy.mod"));
  menu_invoke("File", "Save As...");
  EXPECT_EQ(dialogs().calls_of("tk_getSaveFile")[0].args,
            (std::vector<std::string>{"-defaultextension", ".mod", "-filetypes", kModelTypes}));
  EXPECT_EQ(tab_title(win().model_frame), "Model: copy.mod");
  EXPECT_EQ(win().model_file, workspace_->path("copy.mod"));
  EXPECT_EQ(corvane_test::read_file(workspace_->path("copy.mod")), "minimize 1;");

  // A named output session is started first: New Model must replace the panel's text while keeping
  // the session list and the current session id as they were.
  std::string session = win()._clear_output("earlier run");
  Json sessions_before = win()._output_sessions;
  press(win().model_text, "<Control-n>");
  // New Model empties both editors, resets both titles, selects the Model tab and drops both file
  // bindings.
  EXPECT_EQ(snapshot(), (Snapshot{"", "", "Model", "Data", win().model_frame.path(), std::nullopt,
                                  std::nullopt}));
  EXPECT_EQ(text_of(win().output_text), "New model created. Ready.\n");
  EXPECT_EQ(win().output_text.cget("-state"), "disabled");
  EXPECT_EQ(win().status_var.get(), "New model created. Ready.");
  EXPECT_EQ(win()._output_sessions, sessions_before);
  EXPECT_EQ(win()._current_output_session_id, session);
  // The emptied text joins the undo history.
  win().editor_notebook.call({"select", win().model_frame.path()});
  menu_invoke("Edit", "Undo");
  EXPECT_EQ(text_of(win().model_text), "minimize 1;\n");
}

// Every open and save command is called with its file dialog cancelled; none may change the
// editors, bindings, titles or the file on disk.
TEST_F(EditorCommands, CancelledDialogsChangeNothing) {
  corvane_test::write_file(workspace_->path("m.mod"), "on disk");
  set_text(win().model_text, "model text\n");
  set_text(win().data_text, "data text");
  win().model_file = workspace_->path("m.mod");
  win().editor_notebook.call({"tab", win().model_frame.path(), "-text", "Model: m.mod"});
  win().editor_notebook.call({"select", win().data_frame.path()});
  pump();
  Snapshot before = snapshot();

  // Each Open first asks about the unsaved text it would replace: Don't Save goes on to the
  // file dialog, which is cancelled.
  dialogs().answer("tk_messageBox", "no");
  dialogs().answer("tk_messageBox", "no");
  win().open_model();
  win().open_data();
  win().save_model_as();
  win().save_data();  // unbound: asks for a path
  win().save_data_as();
  win().save_current_buffer();
  win().save_current_buffer_as();

  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(dialogs().calls_of("tk_getOpenFile").size(), 2u);
  // Five save dialogs: save_model_as, save_data, save_data_as, and both current-buffer saves,
  // since the selected Data tab has no bound path.
  EXPECT_EQ(dialogs().calls_of("tk_getSaveFile").size(), 5u);
  // The only boxes are the two questions about the unsaved texts.
  std::vector<std::string> questions;
  for (const auto& box : dialogs().calls_of("tk_messageBox"))
    questions.push_back(box.option("-type") + " " + box.option("-message"));
  // A bound buffer is named by its file name (m.mod), an unbound one by its tab name (Data).
  EXPECT_EQ(questions, (std::vector<std::string>{"yesnocancel Save changes to m.mod?",
                                                 "yesnocancel Save changes to Data?"}));
  EXPECT_EQ(corvane_test::read_file(workspace_->path("m.mod")), "on disk");
}

TEST_F(EditorCommands, AnUnreadableFileIsReportedAndLeavesTheEditorAlone) {
  corvane_test::write_file(workspace_->path("latin1.mod"), "caf\xE9\n");
  ::mkdir(workspace_->path("folder.dat").c_str(), 0777);
  ::mkfifo(workspace_->path("fifo.mod").c_str(), 0600);
  // A sparse file: its size is past the limit without taking the space.
  corvane_test::write_file(workspace_->path("huge.mod"), "");
  // 64 << 20 is 67108864 bytes, so the file is one byte past the 64 MB limit named in the expected
  // reason.
  ASSERT_EQ(::truncate(workspace_->path("huge.mod").c_str(), (off_t{64} << 20) + 1), 0);
  set_text(win().model_text, "keep model");
  set_text(win().data_text, "keep data");
  // A binding to a file that does not exist; the snapshot holds it, so each failed Open must leave
  // it bound.
  win().model_file = workspace_->path("prev.mod");
  Snapshot before = snapshot();

  // Each case names which Open to call, the path its dialog returns, and the title and part of the
  // message of the error box expected.
  struct Case {
    void (EditorsPart::*open)();  // a member of the part that declares it
    std::string path, title, reason;
  };
  const std::vector<Case> cases = {
      {&EditorsPart::open_model, workspace_->path("latin1.mod"), "Open Model", "not valid UTF-8"},
      {&EditorsPart::open_data, workspace_->path("folder.dat"), "Open Data", "Is a directory"},
      {&EditorsPart::open_data, workspace_->path("gone.dat"), "Open Data", "No such file"},
      // Nothing that could block or never end is read.
      {&EditorsPart::open_model, workspace_->path("fifo.mod"), "Open Model", "Not a regular file"},
      {&EditorsPart::open_data, "/dev/zero", "Open Data", "Not a regular file"},
      {&EditorsPart::open_model, workspace_->path("huge.mod"), "Open Model",
       "File too large (over 64 MB)"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    // The editor's text is on disk nowhere: Open asks first, and Don't Save goes on.
    dialogs().answer("tk_messageBox", "no");
    dialogs().answer("tk_getOpenFile", cases[i].path);
    (win().*cases[i].open)();
    // Error boxes only: the questions about the unsaved texts aside.
    std::vector<corvane_test::DialogCall> boxes;
    // The recorded dialog calls are never cleared between cases, so after case i there are i+1
    // questions and i+1 error boxes, and boxes[i] belongs to this case.
    size_t questions = 0;
    for (const auto& box : dialogs().calls_of("tk_messageBox")) {
      if (box.option("-type") == "yesnocancel")
        ++questions;
      else
        boxes.push_back(box);
    }
    EXPECT_EQ(questions, i + 1);
    ASSERT_EQ(boxes.size(), i + 1);
    EXPECT_EQ(boxes[i].option("-title"), cases[i].title);
    EXPECT_NE(boxes[i].option("-message").find(cases[i].reason), std::string::npos)
        << boxes[i].option("-message");
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(EditorCommands, AFailedSaveIsReportedAndBindsNothing) {
  // The folder "missing" is never made, so every write to this path fails with "No such file or
  // directory".
  std::string nowhere = workspace_->path("missing/x.mod");
  set_text(win().model_text, "m");
  set_text(win().data_text, "d");

  // Save with no bound path: the chosen path is not bound when the write fails.
  dialogs().answer("tk_getSaveFile", nowhere);
  // With no bound path the save asks for one, and the failed write must not bind the chosen path
  // or change the Model tab's title.
  win().save_current_buffer();
  EXPECT_FALSE(win().model_file);
  EXPECT_EQ(tab_title(win().model_frame), "Model");

  // Save As with a bound path keeps the earlier binding and title.
  win().model_file = workspace_->path("a.mod");
  win().editor_notebook.call({"tab", win().model_frame.path(), "-text", "Model: a.mod"});
  dialogs().answer("tk_getSaveFile", nowhere);
  win().save_current_buffer_as();
  EXPECT_EQ(win().model_file, workspace_->path("a.mod"));
  EXPECT_EQ(tab_title(win().model_frame), "Model: a.mod");

  // The Save key on the Data tab with an unwritable data file reports it and saves only that.
  win().data_file = workspace_->path("missing/d.dat");
  win().editor_notebook.call({"select", win().data_frame.path()});
  ASSERT_TRUE(pump_until([&] { return focused() == win().data_text.path(); }));
  // Control-S on the Data tab writes to the bound data path without asking, fails, and must leave
  // that binding in place.
  press(win().data_text, "<Control-s>");

  auto boxes = dialogs().calls_of("tk_messageBox");
  // Three error boxes, one per failed save; only the first two saves asked for a path, hence two
  // save dialogs.
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.option("-title"), "Save Error");
    EXPECT_NE(box.option("-message").find("No such file or directory"), std::string::npos);
  }
  EXPECT_EQ(dialogs().calls_of("tk_getSaveFile").size(), 2u);
  // The bound a.mod was never written, because Save As went to the chosen path only.
  EXPECT_FALSE(base::exists(workspace_->path("a.mod")));
  EXPECT_EQ(win().data_file, workspace_->path("missing/d.dat"));
}

TEST_F(EditorCommands, ARefusedLockLeavesEditorsBindingsAndTitlesAsTheyWere) {
  set_text(win().model_text, "running model");
  set_text(win().data_text, "running data");
  win().model_file = workspace_->path("run.mod");
  win().editor_notebook.call({"tab", win().model_frame.path(), "-text", "Model: run.mod"});
  win().editor_notebook.call({"select", win().data_frame.path()});
  pump();
  // An active operation together with the editor lock stands for a running solve; its label is the
  // name quoted in each refusal message.
  auto operation = std::make_shared<ForegroundOperation>();
  operation->kind = "solve";
  operation->label = "Solve Model";
  win()._active_operation = operation;
  win()._set_editors_locked(true);
  std::string panel = text_of(win().output_text);
  Snapshot before = snapshot();
  corvane_test::write_file(workspace_->path("other.mod"), "other");
  // Open answers are queued but must stay unused: the refusal comes before any file dialog is
  // shown.
  dialogs().answer("tk_getOpenFile", workspace_->path("other.mod"));
  dialogs().answer("tk_getOpenFile", workspace_->path("other.mod"));

  menu_invoke("File", "New Model");
  menu_invoke("File", "Open Model...");
  menu_invoke("File", "Open Data...");

  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(text_of(win().output_text), panel);
  EXPECT_TRUE(dialogs().calls_of("tk_getOpenFile").empty());
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 3u);
  for (size_t i = 0; i < boxes.size(); ++i) {
    // The refusal boxes appear in the order the three menu items were invoked.
    std::string label = std::vector<std::string>{"New Model", "Open Model", "Open Data"}[i];
    EXPECT_EQ(boxes[i].option("-title"), label);
    EXPECT_EQ(
        boxes[i].option("-message"),
        "Solve Model is already running. Wait for it to finish before starting " + label + ".");
  }
  EXPECT_EQ(win().model_text.cget("-state"), "disabled");

  // Saving does not ask the lock: the current text reaches the bound file.
  win().editor_notebook.call({"select", win().model_frame.path()});
  // Save is not refused while the editors are locked and disabled: the bound run.mod receives the
  // editor's current text.
  menu_invoke("File", "Save");
  EXPECT_EQ(corvane_test::read_file(workspace_->path("run.mod")), "running model");
}

}  // namespace
