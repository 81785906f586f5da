// Generate and Ask requests against a scripted method module: the session texts in order,
// the editors and open files afterwards, errors, interrupts and the generated file names.
#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "genai/request_files.hpp"
#include "tests/genai_requests/scripted_module.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

using corvane_test::WindowTest;
using genai_test::ScriptedDefault;

// Each test selects provider ollama and model m1. The ScriptedDefault member replaces the default
// method module with a scripted one for the life of the fixture.
class Requests : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    settle();
    win()._on_select_genai_model("ollama", "m1");
  }
  // Session texts are kept as JSON values, and a running session's text is read while it grows.
  std::string session(const std::string& id) {
    return win()._output_sessions[id].get<std::string>();
  }
  std::string current_session() { return session(*win()._current_output_session_id); }
  // Pumps events for up to 20 s until no operation is active. It returns false on timeout so that
  // ASSERT_TRUE stops the test.
  bool idle() {
    return pump_until([&] { return !win()._active_operation; }, 20000);
  }
  std::string tab(const tk::Widget& page) {
    return win().editor_notebook.call({"tab", page.path(), "-text"});
  }
  // The tk_messageBox calls recorded so far, with their options. dialogs().clear() resets the
  // record.
  std::vector<corvane_test::DialogCall> boxes() { return dialogs().calls_of("tk_messageBox"); }
  ScriptedDefault fake;
};

// The second progress line comes from another thread and already ends in a newline, yet the
// session shows it once and in order, with no blank line after it: "second line\nthird".
TEST_F(Requests, GenerateLoadsTheFilesAndReportsInOrder) {
  fake.module->progress_lines = {"first line", "second line\n", "third"};
  fake.module->assessment = "Compiles: 2 variables.";
  win()._run_genai_generate(PromptInput::from_text("Plan a diet"));
  ASSERT_TRUE(idle());
  const std::string id = *win()._current_output_session_id;
  // The generated pair is named from the session id's safe timestamp, as tmp/gen_velda_<ts>.mod
  // and .dat.
  const std::string safe_ts = win()._genai_safe_timestamp(id);
  const std::string expected_model =
      base::join(workspace_->path("tmp"), "gen_velda_" + safe_ts + ".mod");

  const std::string text = session(id);
  const std::string tail =
      "first line\nsecond line\nthird\n\nGenAI: Generation complete.\n"
      "\nAssessment:\nCompiles: 2 variables.\n";
  // Checking the size first keeps substr below from throwing on a short text.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find("GenAI: Generating model and data..."), 0u);
  EXPECT_NE(text.find("Plan a diet"), std::string::npos);

  EXPECT_EQ(text_of(win().model_text), "model text\n");
  EXPECT_EQ(text_of(win().data_text), "data text\n");
  EXPECT_EQ(win().model_file, expected_model);
  EXPECT_EQ(fake.module->last_model_path, expected_model);
  EXPECT_EQ(tab(win().model_frame), "Model: gen_velda_" + safe_ts + ".mod");
  EXPECT_EQ(tab(win().data_frame), "Data: gen_velda_" + safe_ts + ".dat");
  EXPECT_EQ(win().status_var.get(), "GenAI: generation complete");
  EXPECT_EQ(fake.module->last_provider, "ollama");
  EXPECT_EQ(fake.module->last_model, "m1");
  EXPECT_EQ(win()._output_session_artifacts[id]["model_text"], "model text\n");
}

TEST_F(Requests, FailuresShowTheTypeForGenerateAndTheMessageForAsk) {
  fake.module->raise = std::make_pair("ProviderError", "ollama: HTTP 500: boom");
  win()._run_genai_generate(PromptInput::from_text("x"));
  ASSERT_TRUE(idle());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-title"), "GenAI Error");
  // For Generate, the box shows only the error kind and the session shows the full message. For
  // Ask, the box shows the message.
  EXPECT_EQ(boxes()[0].option("-message"), "ProviderError");
  const std::string text = current_session();
  EXPECT_TRUE(text.ends_with("\nGenAI Error: ollama: HTTP 500: boom\n")) << text;
  EXPECT_EQ(win().status_var.get(), "GenAI: error");
  EXPECT_EQ(text_of(win().model_text), "");

  // Clears the recorded boxes so the Ask box is counted on its own.
  dialogs().clear();
  win()._run_genai_feedback(PromptInput::from_text("why?"));
  ASSERT_TRUE(idle());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-message"), "ollama: HTTP 500: boom");
}

TEST_F(Requests, AMissingDataFileFailsTheGeneration) {
  // The fake then writes no data file, and the generation fails with FileNotFoundError. The
  // reserved empty data file is removed, while the model file the method wrote stays.
  fake.module->data_text.reset();
  win()._run_genai_generate(PromptInput::from_text("x"));
  ASSERT_TRUE(idle());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-message"), "FileNotFoundError");
  EXPECT_NE(current_session().find("No such file or directory"), std::string::npos);
  EXPECT_FALSE(base::exists(fake.module->last_data_path));  // no empty placeholder stays
  EXPECT_TRUE(base::exists(fake.module->last_model_path));  // what the method wrote stays
  EXPECT_EQ(text_of(win().model_text), "");
}

TEST_F(Requests, AfterAnInterruptLateResultsChangeNothing) {
  fake.module->progress_lines = {"queued before"};
  fake.module->hold = true;
  win()._run_genai_generate(PromptInput::from_text("x"));
  const std::string id = *win()._current_output_session_id;
  ASSERT_TRUE(pump_until([&] { return session(id).find("queued before") != std::string::npos; }));
  // The operation counts as ended right away, while the held worker is still running.
  win().interrupt_active_operation();
  EXPECT_FALSE(win()._active_operation);
  fake.module->release();
  // The worker ends by itself; its (dropped) results have arrived once its job ended.
  ASSERT_TRUE(pump_until([&] { return win()._jobs.idle(); }));
  const std::string text = session(id);
  EXPECT_NE(text.find("\nOperation interrupted by user.\n"), std::string::npos);
  EXPECT_EQ(text.find("Generation complete"), std::string::npos);
  EXPECT_EQ(text_of(win().model_text), "");
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(win().status_var.get(), "Generate Model & Data interrupted.");
}

// With no model chosen, both Generate and Ask warn, open no session and never call the module.
TEST_F(Requests, NoModelChosenWarnsAndOpensNoSession) {
  win().genai_model.reset();
  const size_t before = win()._output_session_ids().size();
  win()._run_genai_generate(PromptInput::from_text("x"));
  win()._run_genai_feedback(PromptInput::from_text("x"));
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].option("-title"), "GenAI");
  EXPECT_EQ(boxes()[0].option("-message"), "No GenAI model selected.");
  EXPECT_EQ(win()._output_session_ids().size(), before);
  EXPECT_EQ(fake.module->calls, 0);
}

TEST(GeneratedNames, CountersAreSharedAndTakenPairsAreSkipped) {
  corvane_test::TempWorkspace ws;
  const std::string dir = ws.dir();
  // An existing data file of the plain name T is enough to make the pair taken, so numbering
  // starts at _1.
  corvane_test::write_file(dir + "/gen_velda_T.dat", "x");
  auto first = genai_area::reserve_generated_pair(dir, "T");
  EXPECT_EQ(first.model_path, dir + "/gen_velda_T_1.mod");
  EXPECT_EQ(first.data_path, dir + "/gen_velda_T_1.dat");
  // A second request in the same second, before the first wrote anything.
  auto second = genai_area::reserve_generated_pair(dir, "T");
  EXPECT_EQ(second.model_path, dir + "/gen_velda_T_2.mod");
  EXPECT_FALSE(genai_area::written_since(second.model_path, second.model_reserved));
  corvane_test::write_file(second.model_path, "");
  // written_since turns true only once the path is written after its reservation.
  EXPECT_TRUE(genai_area::written_since(second.model_path, second.model_reserved));
}

TEST(StripTimestampSuffix, RemovesOnlyTheLastSuffix) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"model_2024-05-06_07-08-09", "model"},
      {"model_2024-05-06_07_08_09_3", "model"},
      {"plan_2025-03-04_05-06-07_2", "plan"},
      {"gen_velda_2025-03-04_05-06-07", "gen_velda"},
      {"model_2024-05-06", "model_2024-05-06"},
      {"_2024-05-06_07-08-09", "_2024-05-06_07-08-09"},
      {"a_2024-05-06_07-08-09_2024-06-07_08-09-10", "a_2024-05-06_07-08-09"},
      {"plain", "plain"},
  };
  // Only one trailing timestamp is removed, with an optional _N counter, and the time may use
  // underscores. A date with no time is kept, as is a name that would be left empty. Of two
  // timestamps, only the last goes.
  for (const auto& [in, out] : cases) EXPECT_EQ(genai_area::strip_ts_suffix(in), out) << in;
}

class Ask : public Requests {
 protected:
  void answer(base::Json feedback) { fake.module->feedback = std::move(feedback); }
  std::string pending_label() { return win().genai_pending_var.get(); }
};

TEST_F(Ask, FeedbackOnlyPrintsAndOffersNoRevision) {
  set_text(win().model_text, "abc");
  answer({{"feedback", "Looks fine."}});
  win()._run_genai_feedback(PromptInput::from_text("Is it right?"));
  ASSERT_TRUE(idle());
  const std::string text = current_session();
  EXPECT_TRUE(text.ends_with("\nFeedback:\nLooks fine.\n")) << text;
  EXPECT_FALSE(win()._genai_pending_revisions);
  EXPECT_EQ(win().status_var.get(), "GenAI: feedback complete");
  // With no model file open, Ask passes the editor text through tmp/temp_model.mod.
  EXPECT_EQ(fake.module->last_model_path, workspace_->path("tmp") + "/temp_model.mod");

  // An answer with no feedback key prints "No feedback returned.".
  answer(base::Json::object());
  win()._run_genai_feedback(PromptInput::from_text("Again?"));
  ASSERT_TRUE(idle());
  EXPECT_NE(current_session().find("\nFeedback:\nNo feedback returned.\n"), std::string::npos);
}

TEST_F(Ask, RevisionsAreReviewedAndAppliedIntoNewFiles) {
  const std::string plan = workspace_->path("plan.mod");
  corvane_test::write_file(plan, "old model");
  win().model_file = plan;
  set_text(win().model_text, "old model");
  set_text(win().data_text, "old data");
  answer({{"feedback", "Use a tighter bound."},
          {"revised_model", "new model\n"},
          {"revised_data", "new data\n"}});
  win()._run_genai_feedback(PromptInput::from_text("Tighter?"));
  ASSERT_TRUE(idle());

  ASSERT_TRUE(win()._genai_pending_revisions);
  const base::Json& record = *win()._genai_pending_revisions;
  std::vector<std::string> keys;
  for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
  // The pending record keeps its keys in this insertion order. had_data_file is false here because
  // no data file was open.
  EXPECT_EQ(keys, (std::vector<std::string>{"revised_model", "revised_data", "current_model",
                                            "current_data", "model_path", "data_path", "safe_ts",
                                            "had_data_file", "session_id"}));
  // The editor text is recorded with a trailing newline added.
  EXPECT_EQ(record["current_model"], "old model\n");
  EXPECT_EQ(record["had_data_file"], false);
  EXPECT_EQ(pending_label(), "Pending revised model and data from Ask");
  ASSERT_TRUE(win()._genai_diff_preview_window.exists());
  EXPECT_EQ(ip().call({"wm", "title", win()._genai_diff_preview_window.path()}),
            "Review Ask Changes");
  EXPECT_EQ(win()._genai_diff_preview_texts.size(), 2u);
  EXPECT_EQ(tk::list_items(win()._genai_diff_preview_notebook.call_obj({"tabs"})).size(), 2u);

  // Close only hides; showing again reuses the same window.
  const std::string window = win()._genai_diff_preview_window.path();
  // Close only withdraws the window, and showing again reuses the same path.
  ip().call({window + ".footer.close", "invoke"});
  EXPECT_EQ(ip().call({"wm", "state", window}), "withdrawn");
  win()._show_pending_genai_diff_preview();
  EXPECT_EQ(win()._genai_diff_preview_window.path(), window);

  // Prepares the answer to the save prompt for the data editor's text, which has no file: Don't
  // Save.
  dialogs().answer("tk_messageBox", "no");  // the unbound data editor's text: Don't Save
  ip().call({window + ".footer.apply", "invoke"});
  EXPECT_FALSE(win()._genai_pending_revisions);
  EXPECT_FALSE(ip().call({"winfo", "exists", window}) == "1");
  EXPECT_EQ(text_of(win().model_text), "new model\n");
  EXPECT_EQ(text_of(win().data_text), "new data\n");
  ASSERT_TRUE(win().model_file && win().data_file);
  const std::string model_name = base::basename(*win().model_file);
  const std::string data_name = base::basename(*win().data_file);
  // The new files take the open file's stem plus a suffix, and the data file shares the model's
  // stem. The open plan.mod keeps its old text.
  EXPECT_EQ(model_name.substr(0, 5), "plan_");
  EXPECT_EQ(model_name.substr(model_name.size() - 4), ".mod");
  EXPECT_EQ(data_name, model_name.substr(0, model_name.size() - 4) + ".dat");
  EXPECT_EQ(corvane_test::read_file(*win().model_file), "new model\n");
  EXPECT_EQ(corvane_test::read_file(plan), "old model");  // the open file is never written
  EXPECT_EQ(tab(win().model_frame), "Model: " + model_name);
  EXPECT_EQ(win().status_var.get(), "GenAI: revisions applied");
  EXPECT_NE(current_session().find("\nRevisions applied to editors.\n"), std::string::npos);
}

TEST_F(Ask, EachReviewHoldsOnlyItsOwnPages) {
  answer({{"revised_model", "new model\n"}, {"revised_data", "new data\n"}});
  win()._run_genai_feedback(PromptInput::from_text("Both?"));
  ASSERT_TRUE(idle());
  const tk::Widget notebook = win()._genai_diff_preview_notebook;
  const std::string window = win()._genai_diff_preview_window.path();
  auto pages = [&] {
    return tk::list_items(ip().call_obj({"winfo", "children", notebook.path()})).size();
  };
  EXPECT_EQ(pages(), 2u);
  // Close and Review again, several times: the earlier pages go, not only their tabs.
  for (int round = 0; round < 3; ++round) {
    // Each round closes the window and reviews again. The notebook must still hold only two child
    // pages, so earlier pages are destroyed rather than merely untabbed.
    ip().call({window + ".footer.close", "invoke"});
    win()._show_pending_genai_diff_preview();
    EXPECT_EQ(pages(), 2u) << "round " << round;
    EXPECT_EQ(tk::list_items(notebook.call_obj({"tabs"})).size(), 2u);
  }
  // Every recorded text view still refers to a live widget after the rebuilds.
  for (const auto& [key, view] : win()._genai_diff_preview_texts) EXPECT_TRUE(view.exists()) << key;
}

TEST_F(Ask, OnlyRevisedDataStillWritesTheModelAndApplyWaitsForASolve) {
  set_text(win().model_text, "kept model");
  answer({{"revised_data", "new data"}});
  win()._run_genai_feedback(PromptInput::from_text("Data?"));
  ASSERT_TRUE(idle());
  EXPECT_EQ(pending_label(), "Pending revised data from Ask");
  // Only revised data gives no model page and a data-only label.
  EXPECT_EQ(win()._genai_diff_preview_texts.count("model"), 0u);

  // While an operation runs, Apply is refused and the revision stays.
  auto op = win()._start_foreground_operation({.kind = "solve",
                                               .label = "Solve Model",
                                               .header = "Solve: Solving model...",
                                               .status = "s"});
  dialogs().clear();
  // While a foreground operation runs, Apply shows a box titled "Apply Revisions" and keeps the
  // pending revision.
  win()._apply_pending_genai_revisions();
  EXPECT_TRUE(win()._genai_pending_revisions);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-title"), "Apply Revisions");
  win()._finish_foreground_operation(op);

  const auto data_before = win().data_file;
  win()._apply_pending_genai_revisions();
  EXPECT_FALSE(win()._genai_pending_revisions);
  EXPECT_EQ(text_of(win().model_text), "kept model");
  EXPECT_EQ(text_of(win().data_text), "new data");
  ASSERT_TRUE(win().model_file);
  // The unchanged model editor text is still written to a file, with a trailing newline added. The
  // data file is named after temp_model because no model file was open.
  EXPECT_EQ(corvane_test::read_file(*win().model_file), "kept model\n");
  EXPECT_EQ(base::basename(*win().data_file).substr(0, 11), "temp_model_");
}

}  // namespace
