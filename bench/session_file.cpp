// The session file of a long history, in the window's own process: starting with 100,000
// earlier sessions (194 MB) until the history list holds every row and the loop is idle, and
// closing (the final rewrite of the whole file). Both run on one CPU, as on a loaded machine.
// References, paired in the same rounds with the order alternating: reading the file's bytes
// (the floor of any load) and writing them atomically (the floor of any rewrite), and a window
// started without history. The close also as a ratio to the paired atomic write: the rewrite
// copies the bytes of the sessions it did not change, so that write is its floor. Not counted here:
// exec and Tcl/Tk start-up before the window's constructor (see bench_startup, which times whole
// processes to their first map), and the process exit after the close.
//
//   bench_session_file [rounds] [sessions]
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Keeps this process on the CPU it runs on now.
void stay_on_one_cpu() {
  int cpu = sched_getcpu();
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu < 0 ? 0 : cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) std::perror("sched_setaffinity");
}

struct Round {
  double construct = 0;    // the window's constructor, the load included
  double first_frame = 0;  // the constructor and the first turn of the loop (the window mapped)
  double usable = 0;       // until the list holds every row and a turn of the loop is done
  double save = 0;         // the final rewrite alone
  double close = 0;        // the whole close: stop, settings, rewrite, destroy
};

Round one_window(std::size_t expected) {
  Round r;
  Clock::time_point start = Clock::now();
  auto window = std::make_unique<VUZOVU>();
  r.construct = since(start);
  tk::Interp& ip = window->interp();
  ip.pump_pending();
  r.first_frame = since(start);
  while (window->_output_session_ids().size() < expected ||
         std::stol(window->request_listbox.call({"size"})) < static_cast<long>(expected))
    ip.pump_pending();
  ip.pump_pending();
  r.usable = since(start);
  Clock::time_point save = Clock::now();
  window->_save_session();
  r.save = since(save);
  Clock::time_point close = Clock::now();
  window->_on_close();
  r.close = since(close);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  int sessions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
  stay_on_one_cpu();
  corvane_test::TempWorkspace ws;
  const std::string path = ws.path(".velda_session");
  const std::string text = corvane_test::session_history_text(sessions);
  const std::string copy = ws.path("copy");
  std::printf("%d earlier sessions, %.1f MB; one CPU; %d rounds (min / median / max)\n", sessions,
              text.size() / 1e6, rounds);

  std::vector<double> construct, first_frame, usable, save, close, read_ref, write_ref, empty;
  for (int r = 0; r < rounds; ++r) {
    auto references = [&] {
      Clock::time_point t = Clock::now();
      std::string bytes = base::read_file(path, std::size_t{1} << 30);
      read_ref.push_back(since(t));
      t = Clock::now();
      base::write_file_atomic(copy, bytes);
      write_ref.push_back(since(t));
    };
    auto empty_window = [&] {
      std::filesystem::remove(path);
      Clock::time_point t = Clock::now();
      {
        VUZOVU window;
        window.interp().pump_pending();
        empty.push_back(since(t));
        window._on_close();
      }
      base::write_file(path, text);
    };
    base::write_file(path, text);
    if (r % 2 == 0) {
      references();
      empty_window();
    }
    Round w = one_window(static_cast<std::size_t>(sessions));
    construct.push_back(w.construct);
    first_frame.push_back(w.first_frame);
    usable.push_back(w.usable);
    save.push_back(w.save);
    close.push_back(w.close);
    if (r % 2 == 1) {
      empty_window();
      references();
    }
    // Untimed: the close wrote the history back byte for byte (all but the save time).
    const std::string back = base::read_file(path, std::size_t{1} << 30);
    const std::size_t saved_at = text.rfind("\"saved_at\"");
    if (back.compare(0, saved_at, text, 0, saved_at) != 0) {
      std::fprintf(stderr, "the close did not write the history back as it was read\n");
      return 1;
    }
  }
  bench::print_spread("window without history, to idle", bench::spread(empty), "ms", 1e3);
  bench::print_spread("reference: read the file", bench::spread(read_ref), "ms", 1e3);
  bench::print_spread("constructor with the history (load)", bench::spread(construct), "ms", 1e3);
  bench::print_spread("first frame (constructor, one turn)", bench::spread(first_frame), "ms", 1e3);
  bench::print_spread("history usable (all rows, loop idle)", bench::spread(usable), "ms", 1e3);
  bench::print_spread("reference: write the file atomically", bench::spread(write_ref), "ms", 1e3);
  bench::print_spread("final rewrite (_save_session)", bench::spread(save), "ms", 1e3);
  bench::print_spread("close (_on_close)", bench::spread(close), "ms", 1e3);
  std::vector<double> close_ratio;
  for (std::size_t i = 0; i < close.size(); ++i) close_ratio.push_back(close[i] / write_ref[i]);
  bench::print_spread("close / atomic write, paired", bench::spread(close_ratio), "x", 1);
  bench::target("session_first_frame_100000", bench::spread(first_frame).median, 1, "s");
  bench::target("session_history_usable_100000", bench::spread(usable).median, 2, "s");
  bench::target("session_close_100000", bench::spread(close).median, 1, "s");
  return 0;
}
