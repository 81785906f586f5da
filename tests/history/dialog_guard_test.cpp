// The history's message boxes, opened the way a user opens them, hold the window-wide
// shortcuts back while they are open: Ctrl+N during a confirmation must not empty the model.
#include <gtest/gtest.h>

#include "shell/tk_dialogs.hpp"
#include "tests/history/history_fixture.hpp"

namespace {

using history_test::HistoryTest;

class DialogGuard : public HistoryTest {};

TEST_F(DialogGuard, ShortcutsStayInertWhileAHistoryConfirmationIsOpen) {
  struct Case {
    const char* title;
    std::function<void()> open;
  } cases[] = {
      {"New Session", [&] { menu_invoke("File", "New Session"); }},
      {"Delete Session", [&] { choose(0, "Delete entry"); }},
      {"Restore Model", [&] { choose(0, "Restore"); }},
  };
  const auto ids = open_sessions({"Solve: a"});
  win()._record_output_session_artifacts(ids[0], std::string("var snap;"), std::string(""));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    set_text(win().model_text, "minimize z: x;");
    dialogs().clear();
    bool pressed = false;
    dialogs().during("tk_messageBox", [&] {
      EXPECT_TRUE(shell::tk_dialog_open(ip()));
      press(win().model_text, "<Control-n>");
      pressed = true;
    });
    dialogs().answer("tk_messageBox", "no");
    c.open();
    dialogs().during("tk_messageBox", nullptr);
    EXPECT_TRUE(pressed);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].option("-title"), c.title);
    EXPECT_EQ(text_of(win().model_text), "minimize z: x;");
    EXPECT_EQ(win()._output_session_ids(), ids);
  }
}

}  // namespace
