// The editors' own keys and events: undo and redo by focus else tab, select all, the tab
// change and the caret segment on key and mouse releases.
#include <gtest/gtest.h>

#include "tests/editors/editors_fixture.hpp"

using corvane_test::EditorsTest;

namespace {

class EditorKeys : public EditorsTest {
 protected:
  void SetUp() override {
    EditorsTest::SetUp();
    type_step(win().model_text, "m1");
    type_step(win().model_text, " m2");
    type_step(win().data_text, "d1");
    type_step(win().data_text, " d2");
  }
  // Selects a tab and waits until its editor has the keyboard focus.
  void show_tab(const tk::Widget& page, const tk::Widget& editor) {
    win().editor_notebook.call({"select", page.path()});
    ASSERT_TRUE(pump_until([&] { return focused() == editor.path(); }));
  }
  std::string texts() { return text_of(win().model_text) + "|" + text_of(win().data_text); }
};

TEST_F(EditorKeys, UndoAndRedoActOnTheFocusedEditorElseTheSelectedTab) {
  // Keys in the shown data editor: undo, and redo by either spelling of Shift-Z.
  show_tab(win().data_frame, win().data_text);
  press(win().data_text, "<Control-z>");
  EXPECT_EQ(texts(), "m1 m2|d1");
  press(win().data_text, "<Control-Shift-Z>");
  EXPECT_EQ(texts(), "m1 m2|d1 d2");
  press(win().data_text, "<Control-z>");
  press(win().data_text, "<Control-Shift-z>");
  EXPECT_EQ(texts(), "m1 m2|d1 d2");

  // The focused editor wins over the selected tab (here before the tab change has moved
  // the focus).
  show_tab(win().model_frame, win().model_text);
  win().editor_notebook.call({"select", win().data_frame.path()});
  win()._undo();
  EXPECT_EQ(texts(), "m1|d1 d2");

  // Focus outside the editors: the editor of the selected tab.
  pump();
  ip().call({"focus", win().request_listbox.path()});
  ASSERT_TRUE(pump_until([&] { return focused() == win().request_listbox.path(); }));
  menu_invoke("Edit", "Undo");
  EXPECT_EQ(texts(), "m1|d1");
  menu_invoke("Edit", "Redo");
  EXPECT_EQ(texts(), "m1|d1 d2");
}

TEST_F(EditorKeys, UndoWithNothingLeftStillRefreshesTheCaretSegment) {
  press(win().model_text, "<Control-z>");
  press(win().model_text, "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "");
  win().status_caret_var.set("stale");
  press(win().model_text, "<Control-z>");
  EXPECT_EQ(win().status_caret_var.get(), "Ln 1, Col 0");
}

TEST_F(EditorKeys, UndoAndRedoAreInertWhileAnOperationLocksTheEditors) {
  auto operation = std::make_shared<ForegroundOperation>();
  operation->label = "Ask";
  win()._active_operation = operation;
  win()._set_editors_locked(true);

  press(win().model_text, "<Control-z>");
  menu_invoke("Edit", "Undo");
  menu_invoke("Edit", "Redo");
  EXPECT_EQ(texts(), "m1 m2|d1 d2");

  win()._active_operation.reset();
  win()._set_editors_locked(false);
  // The undo histories were left alone: the next undo takes back the last edit only.
  press(win().model_text, "<Control-z>");
  EXPECT_EQ(texts(), "m1|d1 d2");
}

TEST_F(EditorKeys, ControlASelectsAllMovesTheCaretHomeAndStopsTheKey) {
  win().data_text.call({"insert", "end", "\nline 2\nline 3"});
  win().data_text.call({"mark", "set", "insert", "end"});
  show_tab(win().data_frame, win().data_text);
  press(win().data_text, "<Control-a>");
  EXPECT_EQ(win().data_text.call({"tag", "ranges", "sel"}),
            "1.0 " + win().data_text.call({"index", "end"}));
  EXPECT_EQ(win().data_text.call({"index", "insert"}), "1.0");
  EXPECT_EQ(win().model_text.call({"tag", "ranges", "sel"}), "");
}

TEST_F(EditorKeys, TabChangesAndReleasesRefreshTheShownEditorsCaret) {
  pump();
  win().data_text.call({"mark", "set", "insert", "1.1"});
  win().editor_notebook.call({"select", win().data_frame.path()});
  ASSERT_TRUE(pump_until([&] { return focused() == win().data_text.path(); }));
  EXPECT_EQ(win().status_caret_var.get(), "Ln 1, Col 1");

  win().editor_notebook.call({"select", win().model_frame.path()});
  ASSERT_TRUE(pump_until([&] { return focused() == win().model_text.path(); }));
  EXPECT_EQ(win().status_caret_var.get(), "Ln 1, Col 5");

  win().model_text.call({"mark", "set", "insert", "1.2"});
  press(win().model_text, "<KeyRelease-Left>");
  EXPECT_EQ(win().status_caret_var.get(), "Ln 1, Col 2");
  win().data_text.call({"mark", "set", "insert", "1.3"});
  ip().call({"event", "generate", win().data_text.path(), "<ButtonRelease-1>", "-x", 0, "-y", 0});
  pump();
  EXPECT_EQ(win().status_caret_var.get(), "Ln 1, Col 3");
}

}  // namespace
