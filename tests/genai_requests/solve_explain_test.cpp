// Solve & Explain on a real example: the explanation follows the report, then the status,
// then the lock is released; a failed solve and a failed request give their own lines.
#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "tests/genai_requests/scripted_module.hpp"
#include "tests/support/window_fixture.hpp"

namespace genai_area {
std::string sorted_ascii_json(const base::Json& value);
// A plain string is returned as it is, and an object's non-empty string "feedback" is returned
// alone. Any other object is returned whole as sorted JSON, and a non-string "feedback" throws
// base::Error.
std::string explanation_text(const base::Json& result);
}  // namespace genai_area

namespace {

using corvane_test::WindowTest;

class SolveExplain : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    settle();
  }
  // Loads the .mod and .dat pair of the same name from the source tree's examples directory into
  // the model and data editors.
  void open_example(const std::string& name) {
    const std::string dir = std::string(CORVANE_SOURCE_DIR) + "/examples/";
    set_text(win().model_text, corvane_test::read_file(dir + name + ".mod"));
    set_text(win().data_text, corvane_test::read_file(dir + name + ".dat"));
  }
  // Returns false if neither the operation nor the solver process has ended before pump_until's
  // limit.
  bool done() {
    return pump_until([&] { return !win()._active_operation && !win()._solver_process; }, 60000);
  }
  // Dereferences the current session id, so a session must already be open.
  std::string session() {
    return win()._output_sessions[*win()._current_output_session_id].get<std::string>();
  }
  // Tests script its feedback or exception, then read its call count, last prompt and last
  // provider.
  genai_test::ScriptedDefault fake;
};

TEST_F(SolveExplain, TheExplanationFollowsTheReportThenTheStatus) {
  fake.module->feedback = {{"feedback", "Buy mostly oats."}};
  open_example("diet");
  std::vector<std::string> statuses;
  // The model is written to tmp/temp_model.mod and the tab renamed before the solve runs, so both
  // are checked before waiting.
  win()._genai_solve_and_explain();
  EXPECT_EQ(win().model_file, workspace_->path("tmp") + "/temp_model.mod");
  EXPECT_EQ(win().editor_notebook.call({"tab", win().model_frame.path(), "-text"}),
            "Model: temp_model.mod");
  ASSERT_TRUE(done());
  const std::string text = session();
  // The positions order the output: the solver report, then the request line, then the answer.
  const size_t report = text.find("Objective");
  const size_t asked = text.find("\n[GenAI] Requesting explanation...\n");
  const size_t answer = text.find("\n[GenAI] Explanation:\nBuy mostly oats.\n");
  ASSERT_NE(asked, std::string::npos);
  ASSERT_NE(answer, std::string::npos);
  EXPECT_LT(report, asked);
  EXPECT_LT(asked, answer);
  EXPECT_EQ(win().status_var.get(), "GenAI: explanation complete");
  // The prompt carries the result as key-sorted JSON.
  const std::string& prompt = fake.module->last_prompt.text;
  EXPECT_EQ(prompt.find("Translate the following optimization solution"), 0u);
  EXPECT_NE(prompt.find("Solution:\n{\n  \"message\""), std::string::npos);
  // No provider was chosen, so none is passed with the request.
  EXPECT_FALSE(fake.module->last_provider.has_value());
}

TEST_F(SolveExplain, AFailedSolveIsNotExplainedAndAFailedRequestSaysSo) {
  // x >= 1 and x <= 0 cannot both hold, so the solve fails and no request is sent.
  set_text(win().model_text, "dvar float+ x;\nminimize x;\nsubject to { x >= 1; x <= 0; }");
  set_text(win().data_text, "");
  win()._genai_solve_and_explain();
  ASSERT_TRUE(done());
  EXPECT_NE(session().find("\n[GenAI] Skipping explanation because solve did not produce a "
                           "successful solution.\n"),
            std::string::npos);
  EXPECT_EQ(fake.module->calls, 0);

  // The same fixture then runs a solve that succeeds, but the request raises, so the session must
  // end on the error line.
  fake.module->raise = std::make_pair("ProviderError", "no connection");
  open_example("knapsack");
  win()._genai_solve_and_explain();
  ASSERT_TRUE(done());
  const std::string text = session();
  EXPECT_TRUE(text.ends_with("\n[GenAI] Error requesting explanation:\n")) << text;
  EXPECT_NE(win().status_var.get(), "GenAI: explanation complete");
}

TEST(ExplanationText, FormsOfTheAnswerAndOfTheResult) {
  EXPECT_EQ(genai_area::sorted_ascii_json(base::Json::parse(R"({"b": 1, "a": "é", "c": [1.0]})")),
            "{\n  \"a\": \"\\u00e9\",\n  \"b\": 1,\n  \"c\": [\n    1.0\n  ]\n}");
  base::Json nan = base::Json::object();
  nan["x"] = std::nan("");
  EXPECT_EQ(genai_area::sorted_ascii_json(nan), "{\n  \"x\": null\n}");
  EXPECT_EQ(genai_area::explanation_text("plain"), "plain");
  EXPECT_EQ(genai_area::explanation_text({{"feedback", "text"}}), "text");
  // A mapping without an explanation, or with an empty one, is shown whole as sorted JSON.
  EXPECT_EQ(genai_area::explanation_text({{"z", 1}, {"feedback", ""}, {"a", "é"}}),
            "{\n  \"a\": \"\\u00e9\",\n  \"feedback\": \"\",\n  \"z\": 1\n}");
  EXPECT_EQ(genai_area::explanation_text({{"notes", {{"b", false}, {"a", nullptr}}}}),
            "{\n  \"notes\": {\n    \"a\": null,\n    \"b\": false\n  }\n}");
  EXPECT_EQ(genai_area::explanation_text(base::Json::object()), "{}");
  // A "feedback" value that is a number is neither shown whole nor returned as text.
  EXPECT_THROW(genai_area::explanation_text({{"feedback", 3}}), base::Error);
}

}  // namespace
