// Every change the program makes to an editor is one undo step: one Ctrl+Z gives back exactly
// the text before it, whatever came before (replacing, undoing, typing). A change that binds
// the editor to another file (Open, Generate, Apply) starts its history afresh instead.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/editors/editors_fixture.hpp"
#include "tests/genai_requests/scripted_module.hpp"

using corvane_test::EditorsTest;

namespace {

class UndoSteps : public EditorsTest {
 protected:
  tk::Widget part(const std::string& name) {
    return tk::Widget(ip(), win()._find_replace_dialog.path() + "." + name);
  }
  void type_into(const std::string& entry, const std::string& text) {
    part(entry).call({"delete", 0, "end"});
    part(entry).call({"insert", 0, text});
  }
  void click(const std::string& button) {
    part("btn_frame." + button).call({"invoke"});
    pump();
  }
  // Opens a copy of a shipped example through File > Open Model...; returns its text.
  std::string open_example(const std::string& name) {
    namespace fs = std::filesystem;
    const std::string copy = workspace_->path(name);
    fs::copy_file(fs::path(CORVANE_SOURCE_DIR) / "examples" / name, copy,
                  fs::copy_options::overwrite_existing);
    dialogs().answer("tk_getOpenFile", copy);
    menu_invoke("File", "Open Model...");
    return corvane_test::read_file(copy);
  }
  // Presses a key in an editor, its tab selected first so that it can take the focus.
  void key_in(const tk::Widget& editor, const std::string& sequence) {
    const tk::Widget& page = editor == win().model_text ? win().model_frame : win().data_frame;
    win().editor_notebook.call({"select", page.path()});
    pump();
    press(editor, sequence);
  }
  // Types one character at the caret, as a key press would.
  void type_key(const tk::Widget& editor, const std::string& keysym) {
    press(editor, "<Key-" + keysym + ">");
  }
  bool idle() {
    return pump_until([&] { return !win()._active_operation; }, 20000);
  }
};

TEST_F(UndoSteps, ReplaceTwiceWithAnUndoBetweenGivesBackTheLoadedText) {
  for (const char* first : {"replace", "replace_all"}) {
    SCOPED_TRACE(first);
    set_text(win().model_text, "");
    win().model_file.reset();
    const std::string loaded = open_example("diet.mod");
    ASSERT_NE(loaded.find("Foods"), std::string::npos);
    ASSERT_EQ(text_of(win().model_text), loaded);

    press(win().model_text, "<Control-f>");
    ASSERT_TRUE(win()._find_replace_dialog.exists());
    type_into("find_entry", "Foods");
    type_into("replace_entry", "Items");
    click(first);
    ASSERT_NE(text_of(win().model_text), loaded);
    press(part("find_entry"), "<Control-z>");
    EXPECT_EQ(text_of(win().model_text), loaded);
    click("replace");
    const std::string replaced = text_of(win().model_text);
    ASSERT_NE(replaced, loaded);
    press(part("find_entry"), "<Control-z>");
    EXPECT_EQ(text_of(win().model_text), loaded);
    // Opening the file started the history afresh: nothing comes before the loaded text.
    press(part("find_entry"), "<Control-z>");
    EXPECT_EQ(text_of(win().model_text), loaded);
    press(part("find_entry"), "<Control-y>");
    EXPECT_EQ(text_of(win().model_text), replaced);
    ip().call({"destroy", win()._find_replace_dialog.path()});
  }
}

TEST_F(UndoSteps, TwoReplacementsInARowAreTwoSteps) {
  set_text(win().model_text, "a a a");
  win().model_text.call({"edit", "reset"});
  press(win().model_text, "<Control-f>");
  type_into("find_entry", "a");
  type_into("replace_entry", "b");
  click("replace");
  click("replace");
  EXPECT_EQ(text_of(win().model_text), "b b a");
  press(part("find_entry"), "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "b a a");
  press(part("find_entry"), "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "a a a");
  press(part("find_entry"), "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "a a a");
}

TEST_F(UndoSteps, TypingAfterOpenTakesBackOnlyTheTypingAndOpenStartsAFreshHistory) {
  const std::string diet = open_example("diet.mod");
  win().model_text.call({"mark", "set", "insert", "end"});
  type_key(win().model_text, "x");
  type_key(win().model_text, "y");
  EXPECT_EQ(text_of(win().model_text), diet + "xy");
  press(win().model_text, "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), diet);

  corvane_test::write_file(workspace_->path("other.mod"), "minimize 1;");
  dialogs().answer("tk_getOpenFile", workspace_->path("other.mod"));
  press(win().model_text, "<Control-n>");  // New Model: nothing unsaved, nothing asked
  EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
  EXPECT_EQ(text_of(win().model_text), "");
  menu_invoke("File", "Open Model...");
  EXPECT_EQ(text_of(win().model_text), "minimize 1;");
  // Neither the emptied editor nor diet.mod's text comes back under other.mod's name.
  press(win().model_text, "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "minimize 1;");
  press(win().model_text, "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "minimize 1;");
}

TEST_F(UndoSteps, GenerateAndApplyStartAFreshHistoryAndRestoreIsOneStep) {
  genai_test::ScriptedDefault fake;
  settle();
  win()._on_select_genai_model("ollama", "m1");

  // Generate binds both editors to new files: the typed texts (not saved) never come back
  // under the generated files' names.
  set_text(win().model_text, "typed model");
  set_text(win().data_text, "typed data");
  dialogs().answer("tk_messageBox", "no");  // Don't Save the model
  dialogs().answer("tk_messageBox", "no");  // nor the data
  win()._run_genai_generate(PromptInput::from_text("Plan a diet"));
  ASSERT_TRUE(idle());
  ASSERT_EQ(text_of(win().model_text), "model text\n");
  key_in(win().model_text, "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "model text\n");
  key_in(win().data_text, "<Control-z>");
  EXPECT_EQ(text_of(win().data_text), "data text\n");

  // Apply of an Ask revision.
  fake.module->feedback = {
      {"feedback", "Tighter."}, {"revised_model", "new model\n"}, {"revised_data", "new data\n"}};
  win()._run_genai_feedback(PromptInput::from_text("Tighter?"));
  ASSERT_TRUE(idle());
  ASSERT_TRUE(win()._genai_diff_preview_window.exists());
  ip().call({win()._genai_diff_preview_window.path() + ".footer.apply", "invoke"});
  ASSERT_EQ(text_of(win().model_text), "new model\n");
  key_in(win().model_text, "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "new model\n");
  key_in(win().data_text, "<Control-z>");
  EXPECT_EQ(text_of(win().data_text), "new data\n");

  // Restore of a session's snapshot, twice in a row with an undo between.
  const std::string id = win()._clear_output("Solve: a");
  win()._output_session_artifacts[id] =
      Json{{"model_text", "snap model"}, {"data_text", "snap data"}};
  win().request_listbox.call({"selection", "clear", 0, "end"});
  win().request_listbox.call({"selection", "set", 0});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    win()._restore_session_model();
    ASSERT_EQ(text_of(win().model_text), "snap model");
    ASSERT_EQ(text_of(win().data_text), "snap data");
    key_in(win().model_text, "<Control-z>");
    EXPECT_EQ(text_of(win().model_text), "new model\n");
    key_in(win().data_text, "<Control-z>");
    EXPECT_EQ(text_of(win().data_text), "new data\n");
  }
}

TEST_F(UndoSteps, NewModelIsOneStepAndKeepsTheHistory) {
  set_text(win().model_text, "first");
  win().model_text.call({"edit", "separator"});
  win().model_text.call({"insert", "end", " second"});
  dialogs().answer("tk_messageBox", "no");  // Don't Save
  key_in(win().model_text, "<Control-n>");
  ASSERT_EQ(text_of(win().model_text), "");
  key_in(win().model_text, "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "first second");
  key_in(win().model_text, "<Control-z>");
  EXPECT_EQ(text_of(win().model_text), "first");
}

}  // namespace
