#pragma once
// A window with a model and data in its editors, and the reading of a solve's session.
#include <string>

#include "tests/support/window_fixture.hpp"

namespace runs_test {

class SolveWindow : public corvane_test::WindowTest {
 protected:
  void put_model(const std::string& model, const std::string& data) {
    set_text(win().model_text, model);
    set_text(win().data_text, data);
  }
  // The text of the session the last operation opened.
  std::string session_text() {
    auto id = win()._current_output_session_id;
    return id ? win()._output_sessions[*id].get<std::string>() : std::string();
  }
  std::string status() { return win().status_var.get(); }
  bool solve_running() { return win()._solver_process != nullptr; }
  // Waits until the solve's child is released and its operation has ended.
  bool solve_done(int timeout_ms = 30000) {
    return pump_until([&] { return !solve_running() && !win()._active_operation; }, timeout_ms);
  }
};

}  // namespace runs_test
