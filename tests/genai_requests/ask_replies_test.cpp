// Ask and Solve & Explain answers as providers write them, through the composer and the menu
// against the fake provider over real HTTP: a quoted constraint is feedback and never a
// revision, an answer wrapped in a text fence is shown, and a revision that does not compile
// is offered as any other, the feedback text saying so.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/genai_requests/two_item_plan.hpp"
#include "tests/support/fake_provider.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

class AskReplies : public corvane_test::WindowTest {
 protected:
  void SetUp() override {
    build_in_setup_ = false;
    WindowTest::SetUp();
    fake.set_ollama_models({"llama-test"});
    make_window();
    ASSERT_TRUE(pump_until([&] { return !win()._genai_loading; }, 20000));
    win()._on_select_genai_model("ollama", "llama-test");
    set_text(win().model_text, corvane_test::kTwoItemModel);
    set_text(win().data_text, corvane_test::kTwoItemData);
  }
  // Asks `question` through the composer and returns the text of the request's session.
  std::string ask(const std::string& question) {
    win()._set_genai_panel_mode("ask");
    set_text(win().genai_prompt_text, question);
    win().genai_submit_button.call({"invoke"});
    EXPECT_TRUE(pump_until([&] { return !win()._active_operation; }, 30000));
    return session();
  }
  std::string session() {
    return win()._output_sessions[*win()._current_output_session_id].get<std::string>();
  }
  // The names of the review window's footer widgets, in stacking order.
  std::vector<std::string> footer_children() {
    std::vector<std::string> names;
    for (const std::string& child : tk::list_items(ip().call_obj(
             {"winfo", "children", win()._genai_diff_preview_window.path() + ".footer"})))
      names.push_back(child.substr(child.rfind('.') + 1));
    return names;
  }
  fake::FakeProvider fake;
  fake::FakeEnvironment env{fake, ""};
};

TEST_F(AskReplies, AQuotedConstraintStaysFeedbackAndProposesNothing) {
  for (const char* info : {"", "rir"}) {
    SCOPED_TRACE(std::string("fence info: ") + info);
    const std::string quote =
        std::string("```") + info + "\ncap: sum(i in I) w[i] * x[i] <= 10;\n```";
    fake.push_text("This line bounds the load:\n\n" + quote + "\n\nNothing to change.");
    const std::string added = ask("Is the capacity right?");
    EXPECT_NE(added.find("\nFeedback:\nThis line bounds the load:\n\n" + quote +
                         "\n\nNothing to change.\n"),
              std::string::npos)
        << added;
    EXPECT_FALSE(win()._genai_pending_revisions);
    EXPECT_EQ(win().genai_pending_var.get(), "");
    EXPECT_FALSE(win()._genai_diff_preview_window.exists());
    EXPECT_EQ(text_of(win().model_text), corvane_test::kTwoItemModel);
  }
}

TEST_F(AskReplies, AnAnswerWrappedInATextFenceIsShown) {
  fake.push_text("```text\nThe capacity of 10 holds both items.\nNothing to change.\n```\n");
  const std::string added = ask("Does it fit?");
  EXPECT_NE(added.find("\nFeedback:\nThe capacity of 10 holds both items.\nNothing to change.\n"),
            std::string::npos)
      << added;
  EXPECT_FALSE(win()._genai_pending_revisions);
}

TEST_F(AskReplies, ARevisionThatDoesNotCompileIsOfferedAndTheFeedbackSaysSo) {
  const std::string broken = "dvar float+ x[I]\nmaximize x[1];\nsubject to { x[1] <= 3; }";
  fake.push_text("Try this.\n\n```rir-model\n" + broken + "\n```\n");
  const std::string added = ask("Simpler?");
  EXPECT_NE(added.find("\nFeedback:\nTry this.\n\nNote: with the proposed revision the model "
                       "does not compile: "),
            std::string::npos)
      << added;
  ASSERT_TRUE(win()._genai_pending_revisions);
  // The bar, the record and the review window are those of any revision.
  EXPECT_EQ(win().genai_pending_var.get(), "Pending revised model from Ask");
  std::vector<std::string> keys;
  const base::Json record = win()._genai_pending_revisions->json();
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"current_data", "current_model", "data_path",
                                            "had_data_file", "model_path", "revised_data",
                                            "revised_model", "safe_ts", "session_id"}));
  ASSERT_TRUE(win()._genai_diff_preview_window.exists());
  EXPECT_EQ(footer_children(), (std::vector<std::string>{"close", "apply"}));

  // A revision that compiles is offered the same way, in the reused review window.
  const std::string revised =
      std::string(corvane_test::kTwoItemModel)
          .replace(std::string(corvane_test::kTwoItemModel).find("10"), 2, "12");
  fake.push_text("Raise it.\n\n```rir-model\n" + revised + "\n```\n");
  ask("More room?");
  ASSERT_TRUE(win()._genai_pending_revisions);
  EXPECT_EQ(win().genai_pending_var.get(), "Pending revised model from Ask");
  EXPECT_EQ(footer_children(), (std::vector<std::string>{"close", "apply"}));
  dialogs().answer("tk_messageBox", "no");  // the unsaved model text: Don't Save
  win().genai_apply_button.call({"invoke"});
  EXPECT_EQ(text_of(win().model_text), revised + "\n");
}

TEST_F(AskReplies, SolveAndExplainShowsAnAnswerWrappedInATextFence) {
  const std::string dir = std::string(CORVANE_SOURCE_DIR) + "/examples/";
  set_text(win().model_text, corvane_test::read_file(dir + "knapsack.mod"));
  set_text(win().data_text, corvane_test::read_file(dir + "knapsack.dat"));
  fake.push_text("```text\nTake the first and third items.\n```");
  win()._genai_solve_and_explain();
  ASSERT_TRUE(
      pump_until([&] { return !win()._active_operation && !win()._solver_process; }, 60000));
  const std::string text = session();
  EXPECT_NE(text.find("\n[GenAI] Explanation:\nTake the first and third items.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("\"feedback\""), std::string::npos) << text;
  EXPECT_EQ(win().status_var.get(), "GenAI: explanation complete");
}

}  // namespace
