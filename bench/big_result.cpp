// A big solve result handed to the window: from the child's whole message to a usable window
// (parsing the message, formatting the report, inserting it into the panel, drawing), for
// 50,000 and 200,000 variables, with an earlier history of 1,000 sessions. Then the time
// until the session file holds the report and the longest single turn of the event loop
// meanwhile (the window's longest freeze). Left out: the pipe transfer itself, which the
// window reads as it arrives while the child is still writing. Run under xvfb-run -a.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "runs/message_frame.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The framed message the solver process writes for a result of `n` variables.
std::string framed_result(int n) {
  Json solution = Json::object();
  for (int i = 0; i < n; ++i)
    base::append_member(solution, "x[" + std::to_string(i + 1) + "]", (i % 7) * 0.5 + i % 3);
  Json result = Json::object();
  result["status"] = "optimal";
  result["objective_value"] = 12345.5;
  result["solution"] = std::move(solution);
  result["stats"] = {{"variables", n}, {"constraints", n / 2}, {"time_seconds", 1.25}};
  result["message"] = "Optimal solution found.";
  Json message = Json::object();
  message["kind"] = "success";
  message["payload"] = std::move(result);
  return runs::frame_message(message.dump());
}

}  // namespace

int main() {
  corvane_test::TempWorkspace ws;
  base::write_file(ws.path(".velda_session"), corvane_test::session_history_text(1000));
  VUZOVU window;
  tk::Interp& ip = window.interp();
  ip.call({"update"});
  double handoff_200k = 0;
  for (int n : {50000, 200000}) {
    const std::string framed = framed_result(n);
    VUZOVU::OperationStart start;
    start.kind = "solve";
    start.label = "Solve Model";
    start.header = "Solve: Solving model...";
    start.status = "Solving model...";
    start.solver_choice = "scipy";
    OperationPtr operation = window._start_foreground_operation(start);
    window._flush_session_save();
    const std::string last = "x[" + std::to_string(n) + "]";

    Clock::time_point t0 = Clock::now();
    auto bounds = runs::frame_bounds(framed);
    Json message = base::parse_json(std::string_view(framed).substr(bounds->first, bounds->second));
    Clock::time_point t1 = Clock::now();
    window._handle_solver_message(operation, message);
    Clock::time_point t2 = Clock::now();
    ip.call({"update"});  // drawn: the window answers again
    Clock::time_point t3 = Clock::now();

    // Until the file holds the report, timing each turn of the event loop.
    double longest = 0;
    const std::string path = ws.path(".velda_session");
    while (true) {
      Clock::time_point turn = Clock::now();
      ip.pump_pending();
      longest = std::max(longest, seconds(turn, Clock::now()));
      if (!window._session_save_after_id && base::read_file(path).find(last) != std::string::npos)
        break;
    }
    Clock::time_point t4 = Clock::now();
    if (window._active_operation || window.status_var.get() != "Optimal solution found.") {
      std::fprintf(stderr, "the result was not handled as expected\n");
      return 1;
    }
    std::printf("%d variables (message %.1f MB):\n", n, framed.size() / 1e6);
    std::printf("  parse message %.3f s, report into session and panel %.3f s, draw %.3f s\n",
                seconds(t0, t1), seconds(t1, t2), seconds(t2, t3));
    std::printf("  message to usable window: %.3f s\n", seconds(t0, t3));
    std::printf("  until the session file holds it: %.3f s more; longest turn meanwhile %.3f s\n",
                seconds(t3, t4), longest);
    if (n == 200000) handoff_200k = seconds(t0, t3) + longest;
  }
  std::printf("TARGET big_result_200000_handoff %.3f 0.500 s %s\n", handoff_200k,
              handoff_200k <= 0.5 ? "PASS" : "FAIL");
  return 0;
}
