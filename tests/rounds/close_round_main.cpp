// One round of the start-and-close test (tests/shell/close_rounds_test.cpp): the main window
// starts in the current folder, optionally starts a Generate, and is closed as the window
// manager closes it; then the process ends as the program does. Its exit status and any
// signal are what the test reads.
//   close_round listing    close while the model listings are still on their way
//   close_round generate   close while a Generate waits on its provider
//   close_round error-box  close while the message box of a failed Generate is open (it
//                          prints "error box shown" once it has seen the box)
#include <functional>
#include <iostream>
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
    // The box waits in an event loop of its own; the close comes from inside it.
    int tries = 0;
    std::function<void()> close_on_box = [&] {
      const bool shown = ip.call({"winfo", "exists", ".__tk__messagebox"}) == "1" &&
                         ip.call({"winfo", "ismapped", ".__tk__messagebox"}) == "1";
      if (shown) std::cout << "error box shown" << std::endl;
      if (shown || ++tries > 2000)
        close_as_the_window_manager_does();
      else
        ip.after(10, close_on_box);
    };
    if (mode == "generate") {
      ip.after(20, [&ide, &ip, close_as_the_window_manager_does] {
        ide._on_select_genai_model("ollama", "m1");
        ide._run_genai_generate(PromptInput::from_text("Plan a diet"));
        ip.after(150, close_as_the_window_manager_does);
      });
    } else if (mode == "error-box") {
      ip.after(20, [&] {
        ide._on_select_genai_model("ollama", "m1");
        ide._run_genai_generate(PromptInput::from_text("Plan a diet"));
      });
      ip.after(30, close_on_box);
    } else {
      ip.after(100, close_as_the_window_manager_does);
    }
    ide.mainloop();
  }
  return corvane_after_window();
}
