// One round of the start-and-close test (tests/shell/close_rounds_test.cpp): the main window
// starts in the current folder, optionally starts a Generate, and is closed as the window
// manager closes it; then the process ends as the program does. Its exit status and any
// signal are what the test reads.
//   close_round listing    close while the model listings are still on their way
//   close_round generate   close while a Generate waits on its provider
#include <string>

#include "velda/velda_ide_bootstrap.hpp"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "listing";
  {
    VUZOVU ide;
    tk::Interp& ip = ide.interp();
    auto close_as_the_window_manager_does = [&ip] {
      ip.call({ip.call({"wm", "protocol", ".", "WM_DELETE_WINDOW"})});
    };
    if (mode == "generate") {
      ip.after(20, [&ide, &ip, close_as_the_window_manager_does] {
        ide._on_select_genai_model("ollama", "m1");
        ide._run_genai_generate(PromptInput::from_text("Plan a diet"));
        ip.after(150, close_as_the_window_manager_does);
      });
    } else {
      ip.after(100, close_as_the_window_manager_does);
    }
    ide.mainloop();
  }
  return corvane_after_window();
}
