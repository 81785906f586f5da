// The window-wide shortcuts, pressed in the editors, and their silence while one of Tk's own
// dialogs is open.
#include <gtest/gtest.h>

#include <chrono>

#include "shell/tk_dialogs.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

// One Ctrl+letter sequence bound on the all tag, paired with text that must appear in the handler
// command of its bound script.
struct Row {
  const char* key;
  const char* handler;
};
const Row kRows[] = {{"s", "save_current_buffer"},
                     {"n", "_new_model_shortcut"},
                     {"r", "_run_model_shortcut"},
                     {"g", "_genai_generate_shortcut"},
                     {"i", "_genai_feedback_shortcut"},
                     {"e", "_genai_solve_and_explain_shortcut"},
                     {"f", "_find_shortcut"}};

class Shortcuts : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Every bound sequence names its handler; a trace counts each time a handler runs.
    for (const Row& row : kRows) {
      // The bound script is read back, and its element at index 2 is taken as the handler command
      // that the trace will watch.
      std::string script = ip().call({"bind", "all", std::string("<Control-") + row.key + ">"});
      std::string handler = ip().call({"lindex", script, 2});
      EXPECT_NE(handler.find(row.handler), std::string::npos) << row.key << ": " << script;
      std::string name = row.handler;
      // The recorder counts each run of its handler and keeps its third argument, which the tests
      // compare with "break".
      std::string recorder = ip().command([this, name](const std::vector<std::string>& args) {
        ++reached[name];
        results[name] = args.at(2);
        return std::string();
      });
      // An execution leave trace fires each time the handler command finishes, so runs are counted
      // without replacing the binding.
      ip().call({"trace", "add", "execution", handler, "leave", recorder});
    }
    // A running operation makes every command harmless, and Find observable: it is refused.
    ASSERT_TRUE(win()._start_foreground_operation({.kind = "genai-generate",
                                                   .label = "Generate Model & Data",
                                                   .header = "GenAI: Generating...",
                                                   .status = "GenAI: generating..."}));
    // Dialog calls made while starting the operation are cleared, so find_refusals counts only
    // boxes raised by the shortcuts themselves.
    dialogs().clear();
  }
  void press_all(const tk::Widget& widget) {
    for (const Row& row : kRows) press(widget, std::string("<Control-") + row.key + ">");
  }
  // While an operation runs, each Find shows a message box titled Find and Replace, so the number
  // of such boxes is the number of times Find ran.
  int find_refusals() {
    int n = 0;
    for (const auto& box : dialogs().calls_of("tk_messageBox"))
      n += box.option("-title") == "Find and Replace";
    return n;
  }
  int total_reached() {
    int n = 0;
    for (const auto& [name, count] : reached) n += count;
    return n;
  }
  std::map<std::string, int> reached;
  std::map<std::string, std::string> results;
};

TEST_F(Shortcuts, ReachTheirHandlersFromBothEditorsAndBreak) {
  int round = 0;
  // Both editors are tried in turn, selecting the notebook tab that holds each. After round n,
  // every handler must have run n times and returned break, which keeps the key from reaching
  // later bindings.
  for (const tk::Widget* editor : {&win().model_text, &win().data_text}) {
    win().editor_notebook.call({"select", editor == &win().model_text ? win().model_frame.path()
                                                                      : win().data_frame.path()});
    press_all(*editor);
    ++round;
    for (const Row& row : kRows) {
      EXPECT_EQ(reached[row.handler], round) << row.handler;
      EXPECT_EQ(results[row.handler], "break") << row.handler;
    }
    EXPECT_EQ(find_refusals(), round);
  }
  // Shifted letters are not bound.
  win().editor_notebook.call({"select", win().model_frame.path()});
  for (const Row& row : kRows) {
    // Shift variants use upper-case letters. The total staying at 2 * 7, one run per row per
    // editor, shows that none of them reached a handler.
    std::string upper(1, static_cast<char>(std::toupper(row.key[0])));
    press(win().model_text, "<Control-Shift-" + upper + ">");
  }
  EXPECT_EQ(total_reached(), 2 * 7);
}

TEST_F(Shortcuts, DoNothingWhileATkDialogIsOpen) {
  // For each Tk dialog, the hook runs while the dialog reports itself open and presses every
  // shortcut. The hook is removed afterwards so it does not fire for the next dialog.
  for (const char* dialog : {"tk_getOpenFile", "tk_getSaveFile", "tk_messageBox"}) {
    reached.clear();
    dialogs().clear();
    bool ran = false;
    dialogs().during(dialog, [&] {
      ran = true;
      EXPECT_TRUE(shell::tk_dialog_open(ip()));
      press_all(win().model_text);
    });
    shell::tk_dialog(ip(), {dialog, "-title", "Pick"});
    dialogs().during(dialog, nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(total_reached(), 0) << dialog;
    EXPECT_EQ(find_refusals(), 0) << dialog;
    // Once it is closed the keys work again.
    EXPECT_FALSE(shell::tk_dialog_open(ip()));
    // Once the dialog has closed, a single Ctrl-f must run Find once and raise exactly one
    // refusal.
    press(win().model_text, "<Control-f>");
    EXPECT_EQ(reached["_find_shortcut"], 1) << dialog;
    EXPECT_EQ(find_refusals(), 1) << dialog;
  }
}

TEST_F(Shortcuts, DoNothingInsideTksOwnMessageBoxWindow) {
  // The real message box, called without the helper: the key lands in Tk's dialog window.
  const std::string ok = ".__tk__messagebox.ok";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool pressed = false;
  // The poll waits until the OK button exists and is viewable, presses every shortcut on it, and
  // then invokes OK to close the box. If the ten-second deadline passes first, it sets Tk's button
  // variable so the modal wait still ends.
  std::function<void()> poll = [&] {
    if (ip().call({"winfo", "exists", ok}) == "1" && ip().call({"winfo", "viewable", ok}) == "1") {
      press_all(tk::Widget(ip(), ok));
      pressed = true;
      ip().call({ok, "invoke"});
    } else if (std::chrono::steady_clock::now() > deadline) {
      ip().call({"set", "::tk::Priv(button)", "ok"});
    } else {
      // Rescheduling every 10 ms lets the event loop run during the message box's wait, so the
      // dialog can map.
      ip().after(10, poll);
    }
  };
  ip().after(0, poll);
  // The call blocks until the box closes and returns the chosen button, which is ok on both paths.
  EXPECT_EQ(ip().call({"::tk::MessageBox", "-title", "Real", "-message", "m", "-type", "ok"}),
            "ok");
  EXPECT_TRUE(pressed);
  EXPECT_EQ(total_reached(), 0);
  EXPECT_EQ(find_refusals(), 0);
}

}  // namespace
