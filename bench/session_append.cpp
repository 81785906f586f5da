// Appends 100,000 solution lines to one output session in one turn of the event loop and
// prints how long the panel and the tables took, and when the session file held them all.
#include <chrono>
#include <cstdio>
#include <string>

#include "base/paths.hpp"
#include "tests/support/window_fixture.hpp"

int main() {
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  corvane_test::TempWorkspace workspace;
  VUZOVU window;
  tk::Interp& ip = window.interp();
  ip.pump_pending();
  // An earlier history of 2,000 sessions, so that finding the session costs what it would.
  const int earlier = 2000;
  for (int i = 0; i < earlier; ++i) {
    std::string sid = "2026-01-01 00:00:00." + std::to_string(100000 + i);
    window._output_sessions[sid] = "Solve: Solving model...\nearlier output\n";
    window._output_session_ids.push_back(sid);
  }
  std::string id = window._clear_output("Solve: Solving model...");
  const int lines = 100000;
  clock::time_point start, appended;
  ip.after(0, [&] {
    start = clock::now();
    for (int i = 0; i < lines; ++i)
      window._append_output("  x[" + std::to_string(i) + "] = " + std::to_string(i * 0.5) + "\n",
                            id);
    appended = clock::now();
  });
  const std::string path = workspace.path(".velda_session");
  const std::string last = "x[" + std::to_string(lines - 1) + "]";
  // The window keeps answering: count the turns of the loop until the file is complete.
  long turns = 0;
  bool written = ip.pump_until(
      [&] {
        ++turns;
        return appended != clock::time_point{} &&
               base::read_file(path).find(last) != std::string::npos;
      },
      60000);
  clock::time_point done = clock::now();
  std::printf("earlier sessions:           %d\n", earlier);
  std::printf("lines appended:             %d\n", lines);
  std::printf("panel + tables (one turn):  %.0f ms\n", ms(appended - start));
  std::printf("panel + tables + file:      %.0f ms%s\n", ms(done - start),
              written ? "" : " (file not complete)");
  std::printf("session file size:          %zu bytes\n", base::read_file(path).size());
  clock::time_point write_start = clock::now();
  window._save_session();
  std::printf("one rewrite of the file:    %.0f ms\n", ms(clock::now() - write_start));
  std::printf("panel lines:                %s\n",
              window.output_text.call({"index", "end-1c"}).c_str());
  return written ? 0 : 1;
}
