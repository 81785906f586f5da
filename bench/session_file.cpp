// The session file of a long history: starting with 100,000 earlier sessions (194 MB) and
// closing, all on one CPU, as on a loaded machine, so the loading thread and the window share
// it. What a user waits for is timed on whole processes of corvane, from outside on the same
// display: exec to the first map, exec to the history list holding every row with the window
// answering (asked through Tk's `send` every 5 ms), and from the window manager's close request
// to the process's exit (the final rewrite of the whole file, the joins, the exit). Paired in
// each round, the order alternating: corvane started the same way without history.
// Beside them, in this process, the window's own steps with their references, paired in the
// same rounds with the order alternating: the same start with the history loaded in the
// constructor (as before it was loaded behind the first frame) and with the loading thread
// started in the constructor instead of at the map, reading the file's bytes (the floor of any
// load) and writing them atomically (the floor of any rewrite), and a window started without
// history; the close also as a ratio to the paired atomic write (the rewrite copies the bytes of
// the sessions it did not change, so that write is its floor). These in-process figures leave
// out exec and Tcl/Tk start-up, the process exit, and run on a heap the earlier windows warmed.
// Run under a display (xvfb-run -a).
//
//   bench_session_file [rounds] [sessions] [corvane program, default the one built beside this]
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"

// Last: it brings Xlib, whose macros would break the headers above.
#include "bench/launched_window.hpp"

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
  double first_frame = 0;  // the constructor and the loop until the window is mapped
  double usable = 0;       // until the history arrived, the list holds every row, loop idle
  double save = 0;         // the final rewrite alone
  double close = 0;        // the whole close: stop, settings, rewrite, destroy
};

Round one_window(std::size_t expected) {
  Round r;
  Clock::time_point start = Clock::now();
  auto window = std::make_unique<VUZOVU>();
  r.construct = since(start);
  tk::Interp& ip = window->interp();
  ip.pump_until([&] { return ip.call({"winfo", "ismapped", "."}) == "1"; }, 120000);
  r.first_frame = since(start);
  // Waiting for events, not spinning: on one CPU a spinning loop would take the loading
  // thread's time. Asked without the history's accessors, which would complete the load.
  ip.pump_until(
      [&] {
        return !window->_background_session_load &&
               std::stol(window->request_listbox.call({"size"})) >= static_cast<long>(expected);
      },
      120000);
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
  const std::string corvane = argc > 3 ? argv[3] : std::string(CORVANE_BUILD_DIR) + "/corvane";
  stay_on_one_cpu();
  corvane_test::TempWorkspace ws;
  bench::LaunchWatch watch;
  const std::string config = ws.path("config");
  std::filesystem::create_directories(config);
  const std::string path = ws.path(".velda_session");
  const std::string text = corvane_test::session_history_text(sessions);
  const std::string copy = ws.path("copy");
  std::printf("%d earlier sessions, %.1f MB; one CPU; %d rounds (min / median / max)\n", sessions,
              text.size() / 1e6, rounds);

  std::vector<double> construct, first_frame, usable, save, close, read_ref, write_ref, empty;
  std::vector<double> sync_first_frame, sync_usable, at_once_first_frame, at_once_usable;
  std::vector<double> launch_map, launch_filled, launch_close, bare_map, bare_answer, bare_close;
  for (int r = 0; r < rounds; ++r) {
    // Whole processes: corvane with the history, and without, the order alternating.
    auto launched = [&](bool with_history) {
      if (with_history)
        base::write_file(path, text);
      else
        std::filesystem::remove(path);
      watch.start({corvane}, ws.dir(), bench::environment_in(config), true);
      (with_history ? launch_map : bare_map).push_back(watch.wait_for_map());
      (with_history ? launch_filled : bare_answer)
          .push_back(watch.wait_for_list(with_history ? sessions : 0));
      (with_history ? launch_close : bare_close).push_back(watch.close());
      if (with_history) {
        const std::string back = base::read_file(path, std::size_t{1} << 30);
        const std::size_t saved_at = text.rfind("\"saved_at\"");
        if (back.compare(0, saved_at, text, 0, saved_at) != 0) {
          std::fprintf(stderr, "corvane's close did not write the history back as it was read\n");
          std::exit(1);
        }
      }
    };
    launched(r % 2 == 0);
    launched(r % 2 != 0);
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
    // The same start with the load on the window's thread in the constructor, as before the
    // history was loaded behind the first frame; the two starts alternate their order.
    auto synchronous_window = [&] {
      SessionsPart::_background_session_load_bytes = std::numeric_limits<std::size_t>::max();
      Round s = one_window(static_cast<std::size_t>(sessions));
      SessionsPart::_background_session_load_bytes = SessionsPart::kBackgroundSessionLoadBytes;
      sync_first_frame.push_back(s.first_frame);
      sync_usable.push_back(s.usable);
      base::write_file(path, text);
    };
    // And with the loading thread started in the constructor rather than at the map (what
    // several CPUs do), to show which start gives the first frame and the history sooner here.
    auto at_once_window = [&] {
      SessionsPart::_background_session_load_after_map = false;
      Round s = one_window(static_cast<std::size_t>(sessions));
      SessionsPart::_background_session_load_after_map.reset();
      at_once_first_frame.push_back(s.first_frame);
      at_once_usable.push_back(s.usable);
      base::write_file(path, text);
    };
    if (r % 2 == 1) {
      synchronous_window();
      at_once_window();
    }
    Round w = one_window(static_cast<std::size_t>(sessions));
    if (r % 2 == 0) {
      at_once_window();
      synchronous_window();
    }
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
  bench::print_spread("first frame (constructor, to the map)", bench::spread(first_frame), "ms",
                      1e3);
  bench::print_spread("history usable (all rows, loop idle)", bench::spread(usable), "ms", 1e3);
  bench::print_spread("loaded in the constructor: first frame", bench::spread(sync_first_frame),
                      "ms", 1e3);
  bench::print_spread("loaded in the constructor: history usable", bench::spread(sync_usable), "ms",
                      1e3);
  bench::print_spread("thread started in the constructor: first frame",
                      bench::spread(at_once_first_frame), "ms", 1e3);
  bench::print_spread("thread started in the constructor: usable", bench::spread(at_once_usable),
                      "ms", 1e3);
  std::vector<double> frame_ratio, usable_ratio;
  for (std::size_t i = 0; i < first_frame.size(); ++i) {
    frame_ratio.push_back(first_frame[i] / sync_first_frame[i]);
    usable_ratio.push_back(usable[i] / sync_usable[i]);
  }
  bench::print_spread("first frame / loaded in the constructor", bench::spread(frame_ratio), "x",
                      1);
  bench::print_spread("history usable / loaded in the constructor", bench::spread(usable_ratio),
                      "x", 1);
  bench::print_spread("reference: write the file atomically", bench::spread(write_ref), "ms", 1e3);
  bench::print_spread("final rewrite (_save_session)", bench::spread(save), "ms", 1e3);
  bench::print_spread("close (_on_close)", bench::spread(close), "ms", 1e3);
  std::vector<double> close_ratio;
  for (std::size_t i = 0; i < close.size(); ++i) close_ratio.push_back(close[i] / write_ref[i]);
  bench::print_spread("close / atomic write, paired", bench::spread(close_ratio), "x", 1);
  std::printf("whole processes of corvane, one CPU:\n");
  bench::print_spread("exec to first map, no history", bench::spread(bare_map), "ms", 1e3);
  bench::print_spread("exec to first map, history", bench::spread(launch_map), "ms", 1e3);
  bench::print_spread("exec to window answering, no history", bench::spread(bare_answer), "ms",
                      1e3);
  bench::print_spread("exec to list filled, history", bench::spread(launch_filled), "ms", 1e3);
  bench::print_spread("close to exit, no history", bench::spread(bare_close), "ms", 1e3);
  bench::print_spread("close to exit, history", bench::spread(launch_close), "ms", 1e3);
  std::vector<double> launch_close_ratio;
  for (std::size_t i = 0; i < launch_close.size(); ++i)
    launch_close_ratio.push_back(launch_close[i] / write_ref[i]);
  bench::print_spread("close to exit / atomic write, paired", bench::spread(launch_close_ratio),
                      "x", 1);
  bench::target("session_first_frame_100000", bench::spread(launch_map).median, 1, "s");
  bench::target("session_history_usable_100000", bench::spread(launch_filled).median, 2, "s");
  bench::target("session_close_100000", bench::spread(launch_close).median, 1, "s");
  return 0;
}
