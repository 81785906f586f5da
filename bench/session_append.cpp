// Opening an output session and appending 100,000 solution lines to it in one turn of the
// event loop, with an earlier history of 2,000 realistic sessions (a report and copies of the
// model and data, about 1.7 KB each) read from the session file at start. Prints how long
// the opening took, how long the panel and the tables took, when the session file held every
// line, and the longest single turn of the event loop meanwhile.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "base/paths.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"

int main() {
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  corvane_test::TempWorkspace workspace;
  const int earlier = 2000;
  const std::string path = workspace.path(".velda_session");
  base::write_file(path, corvane_test::session_history_text(earlier));
  VUZOVU window;
  tk::Interp& ip = window.interp();
  ip.pump_pending();
  if (window._output_session_ids().size() != static_cast<size_t>(earlier)) {
    std::fprintf(stderr, "the earlier history did not load\n");
    return 1;
  }

  clock::time_point open_start = clock::now();
  std::string id = window._clear_output("Solve: Solving model...");
  double open_ms = ms(clock::now() - open_start);

  const int lines = 100000;
  clock::time_point start, appended;
  ip.after(0, [&] {
    start = clock::now();
    for (int i = 0; i < lines; ++i)
      window._append_output("  x[" + std::to_string(i) + "] = " + std::to_string(i * 0.5) + "\n",
                            id);
    appended = clock::now();
  });
  const std::string last = "x[" + std::to_string(lines - 1) + "]";
  // The window keeps answering: time each turn of the loop until the file is complete.
  double longest_turn = 0;
  bool written = false;
  clock::time_point deadline = clock::now() + std::chrono::seconds(60);
  while (!written && clock::now() < deadline) {
    clock::time_point turn = clock::now();
    ip.pump_pending();
    longest_turn = std::max(longest_turn, ms(clock::now() - turn));
    written =
        appended != clock::time_point{} && base::read_file(path).find(last) != std::string::npos;
  }
  clock::time_point done = clock::now();
  std::printf("earlier sessions:           %d (%zu bytes in the file)\n", earlier,
              corvane_test::session_history_text(earlier).size());
  std::printf("opening the session:        %.1f ms\n", open_ms);
  std::printf("lines appended:             %d\n", lines);
  std::printf("panel + tables (one turn):  %.0f ms\n", ms(appended - start));
  std::printf("panel + tables + file:      %.0f ms%s\n", ms(done - start),
              written ? "" : " (file not complete)");
  std::printf("longest turn of the loop:   %.0f ms\n", longest_turn);
  std::printf("session file size:          %zu bytes\n", base::read_file(path).size());
  clock::time_point write_start = clock::now();
  window._save_session();
  std::printf("one synchronous rewrite:    %.0f ms (close and explicit saves)\n",
              ms(clock::now() - write_start));
  std::printf("panel lines:                %s\n",
              window.output_text.call({"index", "end-1c"}).c_str());
  // Panel and file within 2 s of the appends starting; a new session opens without a pause the
  // user notices (no whole-file rewrite on its path).
  const double total_ms = ms(done - start);
  std::printf("TARGET session_append_100000_lines %.0f 2000 ms %s\n", total_ms,
              written && total_ms <= 2000 ? "PASS" : "FAIL");
  std::printf("TARGET session_open_2000_sessions %.1f 100 ms %s\n", open_ms,
              open_ms <= 100 ? "PASS" : "FAIL");
  return written ? 0 : 1;
}
