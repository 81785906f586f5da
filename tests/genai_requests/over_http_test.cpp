// One Generate and one Ask through the composer against the fake provider over real HTTP:
// the request the provider receives, and what the window shows afterwards.
#include <gtest/gtest.h>

#include "tests/genai_requests/two_item_plan.hpp"
#include "tests/support/fake_provider.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

class OverHttp : public corvane_test::WindowTest {
 protected:
  void SetUp() override {
    build_in_setup_ = false;
    WindowTest::SetUp();
    fake.set_ollama_models({"llama-test"});
    make_window();
    ASSERT_TRUE(pump_until([&] { return !win()._genai_loading; }, 20000));
    win()._on_select_genai_model("ollama", "llama-test");
  }
  void submit(const std::string& mode, const std::string& prompt) {
    win()._set_genai_panel_mode(mode);
    set_text(win().genai_prompt_text, prompt);
    win().genai_submit_button.call({"invoke"});
  }
  bool idle() {
    return pump_until([&] { return !win()._active_operation; }, 30000);
  }
  std::string session() {
    return win()._output_sessions[*win()._current_output_session_id].get<std::string>();
  }
  fake::FakeProvider fake;
  fake::FakeEnvironment env{fake, ""};
};

TEST_F(OverHttp, GenerateThenAskWithARevision) {
  fake.push_text(fake::code_reply(corvane_test::kTwoItemModel, corvane_test::kTwoItemData,
                                  "A two-item plan."));
  submit("generate", "Two items under a capacity of 10");
  ASSERT_TRUE(idle());
  ASSERT_EQ(fake.chats().size(), 1u);
  const auto chat = fake.chats()[0];
  EXPECT_EQ(chat.path, "/api/chat");
  EXPECT_NE(chat.body.find("\"model\":\"llama-test\""), std::string::npos) << chat.body;
  EXPECT_NE(chat.body.find("Two items under a capacity of 10"), std::string::npos);
  EXPECT_EQ(text_of(win().model_text), std::string(corvane_test::kTwoItemModel) + "\n");
  EXPECT_NE(session().find("\nGenAI: Generation complete.\n"), std::string::npos) << session();
  EXPECT_EQ(win().status_var.get(), "GenAI: generation complete");
  EXPECT_EQ(text_of(win().genai_prompt_text), "");

  const std::string revised =
      std::string(corvane_test::kTwoItemModel)
          .replace(std::string(corvane_test::kTwoItemModel).find("10"), 2, "12");
  fake.push_text("Raise the capacity.\n\n" +
                 fake::code_reply(revised, corvane_test::kTwoItemData, ""));
  submit("ask", "Can it hold more?");
  ASSERT_TRUE(idle());
  ASSERT_EQ(fake.chats().size(), 2u);
  EXPECT_NE(fake.chats()[1].body.find("Can it hold more?"), std::string::npos);
  EXPECT_NE(session().find("\nFeedback:\n"), std::string::npos) << session();
  ASSERT_TRUE(win()._genai_pending_revisions);
  EXPECT_EQ(win().genai_pending_var.get(), "Pending revised model from Ask");
  win()._apply_pending_genai_revisions();
  EXPECT_NE(text_of(win().model_text).find("<= 12;"), std::string::npos);
  EXPECT_EQ(win().status_var.get(), "GenAI: revisions applied");
}

}  // namespace
