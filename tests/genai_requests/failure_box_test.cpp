// A Reflexion request whose reflection reply holds no model block, answered by the fake
// provider over real HTTP while the output panel scrolls: Tk's own "GenAI Error" box takes its
// key, and the window goes on answering afterwards.
#include <tcl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/fake_provider.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

// Compiles, but has no feasible point.
constexpr const char* kInfeasibleModel =
    "dvar float+ x;\nminimize x;\nsubject to {\n  low: x >= 5;\n  high: x <= 2;\n}";

class FailureBox : public corvane_test::WindowTest {
 protected:
  void SetUp() override {
    build_in_setup_ = false;
    WindowTest::SetUp();
    fake.set_ollama_models({"llama-test"});
    make_window();
    ASSERT_TRUE(pump_until([&] { return !win()._genai_loading; }, 20000));
    win()._on_select_genai_model("ollama", "llama-test");
    win().genai_method_var.set("velda_reflexion");
    // Tk's own message box, as the program has it outside the tests.
    ip().call({"interp", "alias", "", "tk_messageBox", "", "::tk::MessageBox"});
  }

  // Answers Tk's message box with a Return key once it is shown, from a timer that its modal
  // wait services: the focus goes to its button, and once the window system has confirmed it
  // the key is queued as one typed would be. Gives up after `limit` and ends the wait.
  void answer_box_by_key(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    drive_ = [this, deadline] {
      const std::string ok = box_ + ".ok";
      const bool shown = ip().call({"winfo", "exists", ok}) == "1" &&
                         ip().call({"winfo", "viewable", box_}) == "1";
      if (shown) title_ = ip().call({"wm", "title", box_});
      if (std::chrono::steady_clock::now() > deadline) {
        gave_up_ = true;
        if (shown) ip().call({"set", "::tk::Priv(button)", "ok"});
        return;
      }
      if (shown && !focus_asked_) {
        ip().call({"focus", "-force", ok});
        focus_asked_ = true;
      } else if (shown && !key_sent_ && focused() == ok) {
        ip().call({"event", "generate", ok, "<Key-Return>", "-when", "tail"});
        key_sent_ = true;
      } else if (key_sent_ && !shown) {
        closed_ = true;
        return;
      }
      ip().after(10, drive_);
    };
    ip().after(10, drive_);
  }

  std::string session() {
    return win()._output_sessions[*win()._current_output_session_id].get<std::string>();
  }

  fake::FakeProvider fake;
  fake::FakeEnvironment env{fake, ""};
  const std::string box_ = ".__tk__messagebox";
  std::function<void()> drive_;
  std::string title_;
  bool focus_asked_ = false, key_sent_ = false, closed_ = false, gave_up_ = false;
};

TEST_F(FailureBox, OpenedWhileTheOutputPanelScrollsItTakesItsKeyAndTheWindowAnswers) {
  // A long session in the panel, drawn at its end.
  win()._set_genai_panel_mode("generate");
  win().genai_prompt_text.call({"insert", "1.0", "Two items under a capacity of 10"});
  fake.push_text(fake::code_reply(kInfeasibleModel, ""));
  fake.push_text("The two bounds contradict each other; I would drop one of them.");
  win().genai_submit_button.call({"invoke"});
  ASSERT_TRUE(win()._active_operation);
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "earlier line " + std::to_string(i) + "\n";
  win()._append_output(lines, win()._active_operation->session_id);

  // The request runs its course (two chats and a solve in the solver process) while the
  // Tk thread services nothing: every hand-off of it, the failure last, waits in the queue.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (win()._jobs.running() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(win()._jobs.running(), 0u);
  ASSERT_EQ(fake.chats().size(), 2u);

  answer_box_by_key(std::chrono::seconds(10));
  // The panel redraws at its new end, and the wheel scrolls it back: each redraw copies the
  // lines that stay and waits for the window system's answer, servicing window events only.
  for (const char* units : {"", "-8"}) {
    if (*units) win().output_text.call({"yview", "scroll", units, "units"});
    while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
    }
  }

  ASSERT_TRUE(pump_until([&] { return !win()._active_operation && (closed_ || gave_up_); }, 30000));
  EXPECT_FALSE(gave_up_) << "the box never took its key";
  EXPECT_TRUE(closed_);
  EXPECT_EQ(title_, "GenAI Error");
  EXPECT_TRUE(session().ends_with("\n")) << session();
  EXPECT_NE(session().find("\nGenAI Error: "), std::string::npos);
  EXPECT_EQ(win().status_var.get(), "GenAI: error");

  // The window goes on answering: an event queued on the panel runs.
  int probes = 0;
  const std::string probe = ip().command([&](const std::vector<std::string>&) {
    ++probes;
    return std::string();
  });
  ip().call({"bind", win().output_text.path(), "<<Probe>>", probe});
  ip().call({"event", "generate", win().output_text.path(), "<<Probe>>", "-when", "tail"});
  EXPECT_TRUE(pump_until([&] { return probes == 1; }));
}

}  // namespace
