// Generate and Ask through the composer against the fake provider over real HTTP: the
// request the provider receives, and what the window shows afterwards; a reply longer than
// the package reads becomes no file and no revision.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/paths.hpp"
#include "tests/genai_requests/two_item_plan.hpp"
#include "tests/support/fake_provider.hpp"
#include "tests/support/window_fixture.hpp"
#include "velda/genai/reply_blocks.hpp"

namespace {

// A revision whose data block runs past the read limit, as a provider that sent 3 MB would.
std::string reply_past_the_limit() {
  return fake::code_reply(
      corvane_test::kTwoItemModel,
      fake::padded_data(corvane_test::kTwoItemData, velda::genai::kMaxReplyChars + (1 << 20)),
      "The whole plan.");
}

// Names of the folder's direct entries; a folder that does not exist gives an empty list, so a
// test can expect nothing whether or not the folder was ever made.
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  if (base::exists(folder))
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
  return names;
}

class OverHttp : public corvane_test::WindowTest {
 protected:
  // The window is built only after the fake provider lists its model, and the model is chosen once
  // the model list has finished loading, waiting up to 20000 for it.
  void SetUp() override {
    build_in_setup_ = false;
    WindowTest::SetUp();
    fake.set_ollama_models({"llama-test"});
    make_window();
    ASSERT_TRUE(pump_until([&] { return !win()._genai_loading; }, 20000));
    win()._on_select_genai_model("ollama", "llama-test");
  }
  // Starts the request without waiting for it; callers follow it with idle().
  void submit(const std::string& mode, const std::string& prompt) {
    win()._set_genai_panel_mode(mode);
    set_text(win().genai_prompt_text, prompt);
    win().genai_submit_button.call({"invoke"});
  }
  // False if an operation is still active when the 30000 wait runs out.
  bool idle() {
    return pump_until([&] { return !win()._active_operation; }, 30000);
  }
  // Text of the current output session; it needs a current session id, so call it only after a
  // request has opened one.
  std::string session() {
    return win()._output_sessions[*win()._current_output_session_id].get<std::string>();
  }
  // Submits a prompt whose reply runs past the read limit; the session must end with `tail`.
  void answer_past_the_limit(const std::string& mode, const std::string& tail) {
    fake.push_text(reply_past_the_limit());
    submit(mode, "Two items under a capacity of 10");
    ASSERT_TRUE(idle());
    // One chat shows that the over-long reply was neither retried nor followed by another request.
    EXPECT_EQ(fake.chats().size(), 1u);
    const std::string text = session();
    EXPECT_TRUE(text.ends_with(tail)) << text.substr(text.size() > 300 ? text.size() - 300 : 0);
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
  // A copy of the first recorded request: its path and body show what the provider received.
  const auto chat = fake.chats()[0];
  EXPECT_EQ(chat.path, "/api/chat");
  EXPECT_NE(chat.body.find("\"model\":\"llama-test\""), std::string::npos) << chat.body;
  EXPECT_NE(chat.body.find("Two items under a capacity of 10"), std::string::npos);
  EXPECT_EQ(text_of(win().model_text), std::string(corvane_test::kTwoItemModel) + "\n");
  EXPECT_NE(session().find("\nGenAI: Generation complete.\n"), std::string::npos) << session();
  EXPECT_EQ(win().status_var.get(), "GenAI: generation complete");
  EXPECT_EQ(text_of(win().genai_prompt_text), "");

  // Replaces the first "10" in the model, the capacity, with "12", so the revision is a small
  // change that the check after applying can find.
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
  // Applies the revision directly rather than through the apply button.
  win()._apply_pending_genai_revisions();
  EXPECT_NE(text_of(win().model_text).find("<= 12;"), std::string::npos);
  EXPECT_EQ(win().status_var.get(), "GenAI: revisions applied");
}

TEST_F(OverHttp, AGenerateReplyPastTheLimitWritesNothing) {
  answer_past_the_limit(
      "generate",
      "\nGenAI Error: Ollama: the reply was longer than the 2 MiB limit and was not used\n");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(win().status_var.get(), "GenAI: error");
  // Nothing was written to the workspace's tmp folder for the over-long reply.
  EXPECT_EQ(files_in(workspace_->path("tmp")), std::vector<std::string>{});
  EXPECT_EQ(text_of(win().model_text), "");
  // No model file was set, so the window holds no file from the reply.
  EXPECT_EQ(win().model_file, std::nullopt);
}

TEST_F(OverHttp, AnAskReplyPastTheLimitOffersNoRevision) {
  corvane_test::write_file(workspace_->path("plan.mod"), corvane_test::kTwoItemModel);
  corvane_test::write_file(workspace_->path("plan.dat"), corvane_test::kTwoItemData);
  // Each dialog's answer is queued before the menu item that opens the dialog, so File > Open
  // reads the plan files without a real file chooser.
  dialogs().answer("tk_getOpenFile", workspace_->path("plan.mod"));
  menu_invoke("File", "Open Model...");
  dialogs().answer("tk_getOpenFile", workspace_->path("plan.dat"));
  menu_invoke("File", "Open Data...");
  answer_past_the_limit(
      "ask", "\nFeedback:\nThe answer was longer than the 2 MiB limit and was not used.\n");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(win().status_var.get(), "GenAI: feedback complete");
  EXPECT_FALSE(win()._genai_pending_revisions);
  EXPECT_FALSE(win()._genai_diff_preview_window.exists());
  EXPECT_EQ(win().genai_pending_var.get(), "");
  EXPECT_EQ(files_in(workspace_->path("tmp")), std::vector<std::string>{});
  // The files on disk hold none of the padding from the over-long data block.
  for (const char* name : {"plan.mod", "plan.dat"})
    EXPECT_EQ(corvane_test::read_file(workspace_->path(name)).find("padding line"),
              std::string::npos)
        << name;
  EXPECT_EQ(text_of(win().data_text), corvane_test::kTwoItemData);
  // The data file stays the one opened from the menu.
  EXPECT_EQ(win().data_file, workspace_->path("plan.dat"));
}

}  // namespace
