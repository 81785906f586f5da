// Typed work is offered for saving before closing, New Model or Open replaces it: asked only
// when an editor's text is not what the window last loaded into it or saved from it (or an
// unbound editor holds text), with Yes = Save, No = Don't Save and Cancel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/editors/editors_fixture.hpp"

using corvane_test::EditorsTest;

namespace {

class UnsavedChanges : public EditorsTest {
 protected:
  // Binds the model editor to plan.mod and the data editor to plan.dat, loaded through the
  // File menu as a user does.
  void open_plan() {
    corvane_test::write_file(path("plan.mod"), "minimize cost;\n");
    corvane_test::write_file(path("plan.dat"), "n = 2;");
    dialogs().answer("tk_getOpenFile", path("plan.mod"));
    menu_invoke("File", "Open Model...");
    dialogs().answer("tk_getOpenFile", path("plan.dat"));
    menu_invoke("File", "Open Data...");
    ASSERT_EQ(win().model_file, path("plan.mod"));
    ASSERT_EQ(win().data_file, path("plan.dat"));
    dialogs().clear();
  }
  std::string path(const std::string& name) { return workspace_->path(name); }
  // Selects the tab of an editor, so that it can take the keyboard focus.
  void show(const tk::Widget& editor) {
    const tk::Widget& page = editor == win().model_text ? win().model_frame : win().data_frame;
    win().editor_notebook.call({"select", page.path()});
    pump();
  }
  // Ctrl+N with the keyboard in the model editor.
  void new_model_key() {
    show(win().model_text);
    press(win().model_text, "<Control-n>");
  }
  // Types a key at the end of an editor.
  void type_at_end(const tk::Widget& editor, const std::string& keysym) {
    show(editor);
    editor.call({"mark", "set", "insert", "end"});
    press(editor, "<Key-" + keysym + ">");
  }
  // The ways a user leaves the editors' text behind.
  struct Way {
    const char* name;
    bool model;  // whether the model editor is one it would replace (else only the data)
    std::function<void(UnsavedChanges&)> run;
  };
  static std::vector<Way> ways() {
    return {
        {"Ctrl+N", true, [](UnsavedChanges& t) { t.new_model_key(); }},
        {"Open Model", true, [](UnsavedChanges& t) { t.menu_invoke("File", "Open Model..."); }},
        {"Open Data", false, [](UnsavedChanges& t) { t.menu_invoke("File", "Open Data..."); }},
        {"File > Exit", true, [](UnsavedChanges& t) { t.menu_invoke("File", "Exit"); }},
        {"close button", true,
         [](UnsavedChanges& t) {
           t.ip().call_obj({t.ip().call({"wm", "protocol", ".", "WM_DELETE_WINDOW"})});
         }},
    };
  }
};

TEST_F(UnsavedChanges, CancelLeavesEverythingAsItWas) {
  open_plan();
  for (const Way& way : ways()) {
    SCOPED_TRACE(way.name);
    dialogs().clear();
    const tk::Widget& editor = way.model ? win().model_text : win().data_text;
    type_at_end(editor, "space");
    const Snapshot before = snapshot();
    dialogs().answer("tk_messageBox", "cancel");
    way.run(*this);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(question_texts()[0],
              way.model ? "Save changes to plan.mod?" : "Save changes to plan.dat?");
    EXPECT_FALSE(win().destroyed());
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(dialogs().calls_of("tk_getOpenFile").empty());
    EXPECT_TRUE(dialogs().calls_of("tk_getSaveFile").empty());
    EXPECT_EQ(corvane_test::read_file(path("plan.mod")), "minimize cost;\n");
    EXPECT_EQ(corvane_test::read_file(path("plan.dat")), "n = 2;");
    editor.call({"delete", "end-2c"});  // the typed key, for the next way
  }
}

TEST_F(UnsavedChanges, NothingIsAskedWhenTheTextsAreTheFilesOrEmpty) {
  // Unbound and empty: nothing to lose.
  new_model_key();
  EXPECT_TRUE(questions().empty());
  EXPECT_EQ(win().status_var.get(), "New model created. Ready.");

  // Line feeds at the end differ from the file only as Save As and the requests write: the
  // ways that keep the window (the open dialogs are cancelled), then each way of closing.
  for (const Way& way : ways()) {
    SCOPED_TRACE(way.name);
    if (win().destroyed()) make_window();
    open_plan();
    win().model_text.call({"insert", "end", "\n\n"});
    way.run(*this);
    EXPECT_TRUE(questions().empty());
  }
  EXPECT_TRUE(win().destroyed());
}

TEST_F(UnsavedChanges, DontSaveGoesOnAndLeavesTheFile) {
  open_plan();
  type_at_end(win().model_text, "space");
  type_at_end(win().data_text, "space");
  dialogs().answer("tk_messageBox", "no");
  dialogs().answer("tk_messageBox", "no");
  new_model_key();
  EXPECT_EQ(question_texts(),
            (std::vector<std::string>{"Save changes to plan.mod?", "Save changes to plan.dat?"}));
  EXPECT_EQ(snapshot(), (Snapshot{"", "", "Model", "Data", win().model_frame.path(), std::nullopt,
                                  std::nullopt}));
  EXPECT_EQ(corvane_test::read_file(path("plan.mod")), "minimize cost;\n");
  EXPECT_EQ(corvane_test::read_file(path("plan.dat")), "n = 2;");
  // Undo still brings the typed text back.
  press(win().model_text, "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "minimize cost;\n ");
}

TEST_F(UnsavedChanges, SaveWritesTheBoundFileThenGoesOn) {
  open_plan();
  type_at_end(win().model_text, "space");
  corvane_test::write_file(path("other.mod"), "maximize 1;");
  dialogs().answer("tk_messageBox", "yes");
  dialogs().answer("tk_getOpenFile", path("other.mod"));
  menu_invoke("File", "Open Model...");
  ASSERT_EQ(question_texts(), (std::vector<std::string>{"Save changes to plan.mod?"}));
  EXPECT_EQ(questions()[0].option("-icon"), "warning");
  EXPECT_EQ(corvane_test::read_file(path("plan.mod")), "minimize cost;\n ");
  EXPECT_TRUE(dialogs().calls_of("tk_getSaveFile").empty());
  EXPECT_EQ(text_of(win().model_text), "maximize 1;");
  EXPECT_EQ(win().model_file, path("other.mod"));
}

TEST_F(UnsavedChanges, AnUnboundEditorIsSavedAsAndACancelledSaveAsStopsTheClose) {
  set_text(win().data_text, "n = 3;\n");
  // Save, but the Save As dialog is cancelled: nothing is written and the window stays.
  dialogs().answer("tk_messageBox", "yes");
  menu_invoke("File", "Exit");
  EXPECT_EQ(question_texts(), (std::vector<std::string>{"Save changes to Data?"}));
  ASSERT_EQ(dialogs().calls_of("tk_getSaveFile").size(), 1u);
  EXPECT_EQ(dialogs().calls_of("tk_getSaveFile")[0].option("-defaultextension"), ".dat");
  EXPECT_FALSE(win().destroyed());
  EXPECT_EQ(text_of(win().data_text), "n = 3;\n");

  // Save As to a file: written by Save As, then the window closes.
  dialogs().answer("tk_messageBox", "yes");
  dialogs().answer("tk_getSaveFile", path("kept.dat"));
  ip().call_obj({ip().call({"wm", "protocol", ".", "WM_DELETE_WINDOW"})});
  EXPECT_EQ(corvane_test::read_file(path("kept.dat")), "n = 3;");
  EXPECT_TRUE(win().destroyed());
}

TEST_F(UnsavedChanges, TheEditorIsComparedWithWhatTheWindowLoadedOrSavedNotWithTheDisk) {
  struct Case {
    const char* name;
    bool typed;
    std::function<void()> on_disk;  // what another program does to plan.mod
    bool asked;
    bool warned;  // the detail says another program changed the file; Cancel is the default
  };
  auto rewrite = [this] { corvane_test::write_file(path("plan.mod"), "minimize other;"); };
  auto remove = [this] { ::unlink(path("plan.mod").c_str()); };
  auto nothing = [] {};
  const std::vector<Case> cases = {
      {"changed elsewhere, nothing typed", false, rewrite, false, false},
      {"removed elsewhere, nothing typed", false, remove, false, false},
      {"typed, file as loaded", true, nothing, true, false},
      {"typed and changed elsewhere", true, rewrite, true, true},
      {"typed and removed elsewhere", true, remove, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_plan();
    if (c.typed) type_at_end(win().model_text, "space");
    c.on_disk();
    const std::string on_disk = ::access(path("plan.mod").c_str(), F_OK) == 0
                                    ? corvane_test::read_file(path("plan.mod"))
                                    : "<removed>";
    if (c.asked) dialogs().answer("tk_messageBox", "cancel");
    new_model_key();
    ASSERT_EQ(questions().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const corvane_test::DialogCall question = questions()[0];
      EXPECT_EQ(question.option("-message"), "Save changes to plan.mod?");
      EXPECT_EQ(question.option("-detail"),
                c.warned ? "plan.mod was changed by another program since it was opened; Save "
                           "writes over that change."
                         : "Yes saves them, No discards them, Cancel goes back to editing.");
      EXPECT_EQ(question.option("-default"), c.warned ? "cancel" : "yes");
      EXPECT_EQ(text_of(win().model_text), "minimize cost;\n ");
    } else {
      EXPECT_EQ(text_of(win().model_text), "");
    }
    const std::string after = ::access(path("plan.mod").c_str(), F_OK) == 0
                                  ? corvane_test::read_file(path("plan.mod"))
                                  : "<removed>";
    EXPECT_EQ(after, on_disk);
    if (c.asked) {  // Don't Save, for the next case
      dialogs().answer("tk_messageBox", "no");
      new_model_key();
      ASSERT_EQ(text_of(win().model_text), "");
    }
  }
}

TEST_F(UnsavedChanges, ACancelOnTheSecondQuestionKeepsTheWindow) {
  open_plan();
  type_at_end(win().model_text, "space");
  type_at_end(win().data_text, "space");
  dialogs().answer("tk_messageBox", "no");
  dialogs().answer("tk_messageBox", "cancel");
  menu_invoke("File", "Exit");
  EXPECT_EQ(question_texts(),
            (std::vector<std::string>{"Save changes to plan.mod?", "Save changes to plan.dat?"}));
  EXPECT_FALSE(win().destroyed());
  EXPECT_EQ(text_of(win().model_text), "minimize cost;\n ");
  EXPECT_EQ(text_of(win().data_text), "n = 2; ");
}

}  // namespace
