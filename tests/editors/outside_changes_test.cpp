// A file another program changed since the window opened it is written over only after a
// question: Save, Solve, Ask and Solve & Explain each ask before writing an editor into its
// own file, Cancel writes nothing and starts nothing, OK writes and goes on. A file as the
// window left it, a removed file and Save As to another name ask nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "tests/editors/editors_fixture.hpp"
#include "tests/genai_requests/scripted_module.hpp"

namespace {

// What another program writes into the copies of the diet example.
const char* const kElsewhereModel = "# tuned in another editor\nvar x >= 0;\nminimize c: x;\n";
const char* const kElsewhereData = "minimum = [Calories: 2100];\n";

class OutsideChanges : public corvane_test::EditorsTest {
 public:
  void SetUp() override {
    EditorsTest::SetUp();
    settle();
    win()._on_select_genai_model("ollama", "m1");
    const std::string examples = std::string(CORVANE_SOURCE_DIR) + "/examples/";
    corvane_test::write_file(path("diet.mod"), corvane_test::read_file(examples + "diet.mod"));
    corvane_test::write_file(path("diet.dat"), corvane_test::read_file(examples + "diet.dat"));
    dialogs().answer("tk_getOpenFile", path("diet.mod"));
    menu_invoke("File", "Open Model...");
    dialogs().answer("tk_getOpenFile", path("diet.dat"));
    menu_invoke("File", "Open Data...");
    ASSERT_EQ(win().model_file, path("diet.mod"));
    ASSERT_EQ(win().data_file, path("diet.dat"));
    win().editor_notebook.call({"select", win().model_frame.path()});
    pump();
    dialogs().clear();
  }

  using WindowTest::text_of;
  using WindowTest::win;
  std::string path(const std::string& name) { return workspace_->path(name); }
  std::string on_disk(const std::string& name) {
    return ::access(path(name).c_str(), F_OK) == 0 ? corvane_test::read_file(path(name))
                                                   : "<removed>";
  }
  // Whether a file holds what its editor shows (line feeds at the end aside, as the requests
  // drop them).
  bool holds_editor_text(const std::string& name, const tk::Widget& editor) {
    return base::rstrip_newlines(on_disk(name)) == base::rstrip_newlines(text_of(editor));
  }
  // The questions whether to write over another program's change, asked so far.
  std::vector<corvane_test::DialogCall> overwrite_questions() { return questions("okcancel"); }
  std::vector<std::string> overwrite_question_texts() { return question_texts("okcancel"); }
  // Waits until the command's operation, and any solve it started, has ended.
  bool finished() {
    return pump_until([&] { return !win()._active_operation && !win()._solver_process; }, 60000);
  }
  // Ctrl+R, Ctrl+S and Ctrl+E are pressed in the model editor; Ask is sent from the composer.
  void key(const std::string& sequence) { press(win().model_text, sequence); }
  void ask() {
    win().genai_ask_mode_button.call({"invoke"});
    win().genai_prompt_text.call({"delete", "1.0", "end"});
    win().genai_prompt_text.call({"insert", "end", "Cheaper?"});
    win().genai_submit_button.call({"invoke"});
    pump();
  }

  genai_test::ScriptedDefault fake;
};

// One command that writes the editors into their files, and what it writes.
struct Writer {
  const char* name;   // as the question names it
  bool writes_data;   // besides the model file
  bool starts_a_run;  // opens an output session (a solve or a request)
  std::function<void(OutsideChanges&)> run;
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> rows = {
      {"Save", false, false, [](OutsideChanges& t) { t.key("<Control-s>"); }},
      {"Solve Model", true, true, [](OutsideChanges& t) { t.key("<Control-r>"); }},
      {"Ask", true, true, [](OutsideChanges& t) { t.ask(); }},
      {"Solve & Explain", true, true, [](OutsideChanges& t) { t.key("<Control-e>"); }},
  };
  return rows;
}

TEST_F(OutsideChanges, EachWriteAsksAndCancelWritesAndStartsNothing) {
  // Cancel on the first question, and, for the commands that write both files, OK on the
  // first and Cancel on the second: neither file is written.
  for (const Writer& writer : writers()) {
    for (const std::vector<std::string>& answers :
         std::vector<std::vector<std::string>>{{"cancel"}, {"ok", "cancel"}}) {
      if (answers.size() == 2 && !writer.writes_data) continue;
      SCOPED_TRACE(std::string(writer.name) + ", answers " + answers.back() + " at question " +
                   std::to_string(answers.size()));
      corvane_test::write_file(path("diet.mod"), kElsewhereModel);
      corvane_test::write_file(path("diet.dat"), kElsewhereData);
      dialogs().clear();
      for (const std::string& answer : answers) dialogs().answer("tk_messageBox", answer);
      writer.run(*this);
      ASSERT_TRUE(finished());

      std::vector<std::string> expected = {
          "diet.mod was changed by another program since it was opened."};
      if (answers.size() == 2)
        expected.push_back("diet.dat was changed by another program since it was opened.");
      ASSERT_EQ(overwrite_question_texts(), expected);
      const corvane_test::DialogCall first = overwrite_questions()[0];
      EXPECT_EQ(first.option("-detail"),
                std::string(writer.name) +
                    " would write the Model editor's text over that change. OK writes it; "
                    "Cancel leaves diet.mod as it is.");
      EXPECT_EQ(first.option("-default"), "cancel");
      EXPECT_EQ(first.option("-icon"), "warning");
      EXPECT_EQ(dialogs().calls_of("tk_messageBox").size(), answers.size());  // nothing else

      EXPECT_EQ(on_disk("diet.mod"), kElsewhereModel);
      EXPECT_EQ(on_disk("diet.dat"), kElsewhereData);
      EXPECT_TRUE(win()._output_session_ids().empty());
      EXPECT_EQ(fake.module->calls, 0);
      EXPECT_FALSE(win()._active_operation);
      EXPECT_EQ(win().model_file, path("diet.mod"));
      EXPECT_EQ(win().data_file, path("diet.dat"));
    }
  }
}

TEST_F(OutsideChanges, OkWritesTheEditorsTextAndTheCommandGoesOn) {
  const std::string loaded_model = text_of(win().model_text);
  for (const Writer& writer : writers()) {
    SCOPED_TRACE(writer.name);
    corvane_test::write_file(path("diet.mod"), kElsewhereModel);
    corvane_test::write_file(path("diet.dat"), kElsewhereData);
    dialogs().clear();
    const size_t sessions = win()._output_session_ids().size();
    const int calls = fake.module->calls;
    dialogs().answer("tk_messageBox", "ok");
    if (writer.writes_data) dialogs().answer("tk_messageBox", "ok");
    writer.run(*this);
    ASSERT_TRUE(finished());
    EXPECT_EQ(overwrite_questions().size(), writer.writes_data ? 2u : 1u);
    EXPECT_TRUE(holds_editor_text("diet.mod", win().model_text));
    EXPECT_EQ(on_disk("diet.dat"), writer.writes_data
                                       ? base::rstrip_newlines(text_of(win().data_text))
                                       : kElsewhereData);
    EXPECT_EQ(win()._output_session_ids().size(), sessions + (writer.starts_a_run ? 1 : 0));
    if (writer.starts_a_run) {
      const std::string& id = win()._output_session_ids().front();
      const std::string session = win()._output_sessions[id].get<std::string>();
      // Ask sends the question; a solve reports the diet's optimum, then explains it.
      const std::string name = writer.name;
      if (name != "Ask") {
        EXPECT_NE(session.find("Objective"), std::string::npos) << session;
      }
      EXPECT_EQ(fake.module->calls, calls + (name == "Solve Model" ? 0 : 1));
    }
    // The window wrote the files: the next command asks nothing.
    dialogs().clear();
    writer.run(*this);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(overwrite_questions().empty());
  }
  EXPECT_EQ(text_of(win().model_text), loaded_model);
}

TEST_F(OutsideChanges, AFileAsTheWindowLeftItOrRemovedIsWrittenWithoutAQuestion) {
  struct Case {
    const char* name;
    std::function<void(OutsideChanges&)> on_disk;  // what happens to diet.mod meanwhile
  };
  const std::vector<Case> cases = {
      {"as the window left it", [](OutsideChanges&) {}},
      {"removed", [](OutsideChanges& t) { ::unlink(t.path("diet.mod").c_str()); }},
      // Typed in the window, and another program wrote the same text: nothing of its change
      // would be lost.
      {"rewritten with the editor's text",
       [](OutsideChanges& t) {
         t.win().model_text.call({"insert", "end", "# typed and written elsewhere\n"});
         corvane_test::write_file(t.path("diet.mod"), t.text_of(t.win().model_text) + "\n\n");
       }},
  };
  for (const Writer& writer : writers()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
      dialogs().clear();
      const size_t sessions = win()._output_session_ids().size();
      c.on_disk(*this);
      writer.run(*this);
      ASSERT_TRUE(finished());
      EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
      EXPECT_TRUE(holds_editor_text("diet.mod", win().model_text));
      EXPECT_EQ(win()._output_session_ids().size(), sessions + (writer.starts_a_run ? 1 : 0));
    }
  }
}

TEST_F(OutsideChanges, SolveAsksAboutAChangeMadeWhileItChecksTheData) {
  // A data file long enough that its check beside the window takes a moment.
  std::string data = on_disk("diet.dat");
  for (int i = 0; i < 60000; ++i)
    data += "// filler line " + std::to_string(i) + " of a long data file\n";
  corvane_test::write_file(path("diet.dat"), data);
  dialogs().answer("tk_getOpenFile", path("diet.dat"));
  menu_invoke("File", "Open Data...");
  win().editor_notebook.call({"select", win().model_frame.path()});
  pump_until([&] { return ip().pending_timers() == 0; });
  const std::string appended = "// appended by another program\n";

  for (const std::string answer : {"cancel", "ok"}) {
    SCOPED_TRACE(answer);
    dialogs().clear();
    dialogs().answer("tk_messageBox", answer);
    const size_t sessions = win()._output_session_ids().size();
    const std::string disk_before = on_disk("diet.dat");
    // Ctrl+R starts the data check; another program appends its line before the check's
    // answer reaches the window, which then writes the files.
    ip().call({"update"});
    ip().call({"focus", "-force", win().model_text.path()});
    ASSERT_TRUE(pump_until([&] { return focused() == win().model_text.path(); }));
    ip().call({"event", "generate", win().model_text.path(), "<Control-r>"});
    ASSERT_TRUE(win()._active_operation);
    corvane_test::write_file(path("diet.dat"), disk_before + appended);
    ASSERT_TRUE(finished());

    EXPECT_EQ(
        overwrite_question_texts(),
        std::vector<std::string>{"diet.dat was changed by another program since it was opened."});
    EXPECT_EQ(overwrite_questions()[0].option("-detail"),
              "Solve Model would write the Data editor's text over that change. OK writes it; "
              "Cancel leaves diet.dat as it is.");
    if (answer == "cancel") {
      EXPECT_EQ(on_disk("diet.dat"), disk_before + appended);
      EXPECT_EQ(win()._output_session_ids().size(), sessions);
      EXPECT_FALSE(win()._current_output_session_id);
    } else {
      EXPECT_TRUE(holds_editor_text("diet.dat", win().data_text));
      ASSERT_EQ(win()._output_session_ids().size(), sessions + 1);
      const std::string& id = win()._output_session_ids().front();
      const std::string session = win()._output_sessions[id].get<std::string>();
      EXPECT_NE(session.find("Objective"), std::string::npos) << session;
    }
    EXPECT_EQ(dialogs().calls_of("tk_messageBox").size(), 1u);
  }
}

TEST_F(OutsideChanges, SaveAsAsksOnlyWhenItWritesTheBoundFile) {
  corvane_test::write_file(path("diet.mod"), kElsewhereModel);
  // Onto the changed file it is bound to: asked, and Cancel writes nothing.
  dialogs().answer("tk_getSaveFile", path("diet.mod"));
  dialogs().answer("tk_messageBox", "cancel");
  menu_invoke("File", "Save As...");
  EXPECT_EQ(
      overwrite_question_texts(),
      std::vector<std::string>{"diet.mod was changed by another program since it was opened."});
  EXPECT_EQ(overwrite_questions()[0].option("-detail"),
            "Save As would write the Model editor's text over that change. OK writes it; Cancel "
            "leaves diet.mod as it is.");
  EXPECT_EQ(on_disk("diet.mod"), kElsewhereModel);
  EXPECT_EQ(win().model_file, path("diet.mod"));

  // To another name: nothing asked, the changed file left as it is, the editor bound anew.
  dialogs().clear();
  dialogs().answer("tk_getSaveFile", path("diet_copy.mod"));
  menu_invoke("File", "Save As...");
  EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
  EXPECT_EQ(on_disk("diet.mod"), kElsewhereModel);
  EXPECT_TRUE(holds_editor_text("diet_copy.mod", win().model_text));
  EXPECT_EQ(win().model_file, path("diet_copy.mod"));
}

TEST_F(OutsideChanges, TheSaveChangesQuestionIsTheOnlyOneBeforeItsSave) {
  // Typed text and another program's change: Exit asks once, and Yes writes the file.
  win().model_text.call({"insert", "end", "# mine\n"});
  corvane_test::write_file(path("diet.mod"), kElsewhereModel);
  dialogs().answer("tk_messageBox", "yes");
  menu_invoke("File", "Exit");
  ASSERT_EQ(questions().size(), 1u);
  EXPECT_EQ(questions()[0].option("-default"), "cancel");
  EXPECT_TRUE(overwrite_questions().empty());
  EXPECT_NE(on_disk("diet.mod").find("# mine"), std::string::npos);
  EXPECT_TRUE(win().destroyed());
}

}  // namespace
