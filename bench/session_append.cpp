// Two parts.
// 1. Opening an output session and appending 100,000 solution lines to it in one turn of the
//    event loop, with an earlier history of 2,000 realistic sessions (a report and copies of
//    the model and data, about 1.7 KB each) read from the session file at start. Prints how
//    long the opening took, how long the panel and the tables took, when the session file held
//    every line, and the longest single turn of the event loop meanwhile.
// 2. The longest event-loop block when a session is added to a long history (10,000 and
//    100,000 earlier sessions) until the session file holds it: the opening itself, the save
//    timer's snapshot of the history handed to the writer thread, and whatever the loop meets
//    while the writer formats and writes the file. Paired per round with a window without
//    history (the same action's floor: the panel, the list, the model/data snapshot), the
//    windows' order alternating; the targets take the worst round. The snapshot alone
//    (_session_snapshot) is timed as well. Left
//    out: the writer thread's own time (not the window's), and the start-up load.
//
//   bench_session_append [rounds]
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "bench/stall_meter.hpp"
#include "sessions/session_rules.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

int append_lines() {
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

// A window started on a history of `sessions` earlier ones, in a workspace of its own.
struct HistoryWindow {
  int sessions = 0;
  std::unique_ptr<corvane_test::TempWorkspace> workspace;
  std::unique_ptr<VUZOVU> window;
  std::vector<double> block_ms, snapshot_ms;
};

ino_t file_inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// One session added to the window's history, until the session file was replaced with one
// holding it: the longest block of the loop meanwhile, in ms.
double add_one_session(HistoryWindow& h) {
  if (chdir(h.workspace->dir().c_str()) != 0) std::perror("chdir");
  VUZOVU& window = *h.window;
  const std::string path = h.workspace->path(".velda_session");
  const ino_t before = file_inode(path);
  bench::StallMeter meter(window.interp());
  double block = meter.measure(
      [&] {
        std::string id = window._clear_output("Solve: Solving model...");
        window._append_output("Optimal - objective value 42\n", id);
      },
      [&] { return !window._session_save_after_id && file_inode(path) != before; });
  if (!meter.settled()) std::fprintf(stderr, "the session file was not rewritten in time\n");
  return block;
}

int save_block(int rounds) {
  std::vector<HistoryWindow> windows(3);
  const int sizes[] = {0, 10000, 100000};
  for (std::size_t w = 0; w < windows.size(); ++w) {
    HistoryWindow& h = windows[w];
    h.sessions = sizes[w];
    h.workspace = std::make_unique<corvane_test::TempWorkspace>();
    if (h.sessions > 0)
      base::write_file(h.workspace->path(".velda_session"),
                       corvane_test::session_history_text(h.sessions));
    h.window = std::make_unique<VUZOVU>();
    tk::Interp& ip = h.window->interp();
    ip.pump_until(
        [&] { return h.window->_output_session_ids().size() >= static_cast<size_t>(h.sessions); },
        120000);
    if (h.window->_output_session_ids().size() != static_cast<size_t>(h.sessions)) {
      std::fprintf(stderr, "the history of %d sessions did not load\n", h.sessions);
      return 1;
    }
    ip.pump_pending();
  }
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < windows.size(); ++k) {
      HistoryWindow& h = windows[r % 2 == 0 ? k : windows.size() - 1 - k];
      h.block_ms.push_back(add_one_session(h));
    }
  }
  for (int r = 0; r < rounds; ++r) {
    for (HistoryWindow& h : windows) {
      if (chdir(h.workspace->dir().c_str()) != 0) std::perror("chdir");
      auto t = std::chrono::steady_clock::now();
      sessions::SessionState state = h.window->_session_snapshot();
      h.snapshot_ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    }
  }
  std::printf("\nA session added to a long history, until the file holds it; %d rounds\n", rounds);
  for (HistoryWindow& h : windows) {
    std::string what = "longest block, " + std::to_string(h.sessions) + " earlier sessions";
    bench::print_spread(what.c_str(), bench::spread(h.block_ms), "ms");
  }
  for (HistoryWindow& h : windows) {
    std::string what = "_session_snapshot, " + std::to_string(h.sessions) + " sessions";
    bench::print_spread(what.c_str(), bench::spread(h.snapshot_ms), "ms");
  }
  std::vector<double> over_floor;
  for (int r = 0; r < rounds; ++r)
    over_floor.push_back(windows[2].block_ms[r] - windows[0].block_ms[r]);
  bench::print_spread("100,000 minus no history, paired", bench::spread(over_floor), "ms");
  // The worst round: a block a user meets now and then is still a block.
  bench::target("session_add_block_10000_sessions", bench::spread(windows[1].block_ms).max, 16,
                "ms");
  bench::target("session_add_block_100000_sessions", bench::spread(windows[2].block_ms).max, 50,
                "ms");
  // The windows close in reverse order, each in its own workspace.
  while (!windows.empty()) {
    HistoryWindow& h = windows.back();
    if (chdir(h.workspace->dir().c_str()) != 0) std::perror("chdir");
    h.window->_on_close();
    h.window.reset();
    windows.pop_back();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  int failed = append_lines();
  failed |= save_block(rounds);
  return failed;
}
