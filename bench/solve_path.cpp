// Times a solve through the window's path (Solve Model: the data check, the working files,
// spawning corvane-solver, reading its message, the report into the session) against the
// same corvane-solver spawned alone on the same files and read to its end (the fair
// reference: it is what the window runs), and beside the core solving those files in this
// process (linked with the same CBC as corvane-solver). Each round times the three legs one
// after the other, in an order that turns from round to round; the process and its children
// are pinned to one CPU, so each ratio compares like with like. Figures are the paired
// ratios' min/median/max.
//
// The session file's rewrite that follows a solve through the window runs on a thread of the
// window after the solve has ended; the bench finishes it, untimed, right after the window's
// leg, so it never lands in another leg's time (on the one CPU it would slow that leg). The
// window's figures thus leave it out, as a user waiting for the result does not wait for it.
//
// Separate rounds, not timed, run the window's solve with the stall meter (a 2 ms ticker on
// the event loop) and give the longest block during each solve; its ticks would otherwise
// take the pinned CPU from the child.
//
// Runs twice: a fresh folder with the data only in the editor, and a folder whose session
// file holds 10,000 realistic earlier sessions, with the data as an open data file (so the
// window checks it before the solve). Each runs a market-split model that keeps CBC busy for
// about a second and a trivial model (the path's fixed cost). Left out: drawing by the X
// server. Needs a display (run under xvfb-run -a).
//
//   bench_solve_path [rounds]
//
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <poll.h>
#include <sched.h>
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "bench/stall_meter.hpp"
#include "runs/solver_process.hpp"
#include "tests/runs/market_split.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

bool solving(VUZOVU& window) {
  return window._solver_process || window._active_operation;
}

// Runs the event loop as the window's main loop does (blocking for the next event) until
// the solve has ended.
void wait_for_solve(VUZOVU& window) {
  while (solving(window)) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

void set_text(const tk::Widget& w, const std::string& text) {
  w.call({"delete", "1.0", "end"});
  w.call({"insert", "1.0", text});
}

// corvane-solver alone: spawned on the files, its pipe read as it fills, its message parsed,
// the process collected. Returns the message's status text.
std::string spawned_solve(const std::string& model_path, const std::string& data_path) {
  auto child = SolverProcess::start(SolverProcess::helper_path(), model_path, data_path, "scipy");
  std::optional<Json> message;
  while (!message) {
    pollfd fd{child->pipe_fd(), POLLIN, 0};
    ::poll(&fd, 1, 1000);
    bool ended = child->read_available();
    message = child->take_message();
    if (!message && ended) {
      std::fprintf(stderr, "corvane-solver ended without a message\n");
      std::exit(1);
    }
  }
  child->wait(10);
  return (*message)["payload"]["message"].get<std::string>();
}

struct Legs {
  std::vector<double> in_process, spawned, window;
  std::vector<double> ratio_spawned, ratio_in_process;  // window / reference, per round
  std::vector<double> stall_ms;                         // longest block per metered solve
};

Legs paired_rounds(VUZOVU& window, const std::string& model_path, const std::string& data_path,
                   int rounds) {
  Legs legs;
  std::string expected;
  auto in_process = [&] {
    auto t = Clock::now();
    Json result = velda::core::solve(model_path, data_path, "scipy");
    legs.in_process.push_back(seconds_since(t));
    expected = result["message"].get<std::string>();
  };
  auto spawned = [&] {
    auto t = Clock::now();
    std::string got = spawned_solve(model_path, data_path);
    legs.spawned.push_back(seconds_since(t));
    expected = got;
  };
  auto through_window = [&] {
    auto t = Clock::now();
    window.run_model();
    wait_for_solve(window);
    legs.window.push_back(seconds_since(t));
    window._flush_session_save();
  };
  std::vector<std::function<void()>> order = {in_process, spawned, through_window};
  for (int r = 0; r < rounds; ++r) {
    // Every order of the three legs in turn, so none always runs first or after another.
    std::vector<int> turn = {0, 1, 2};
    for (int k = 0; k < r % 6; ++k) std::next_permutation(turn.begin(), turn.end());
    for (int i : turn) order[static_cast<size_t>(i)]();
    if (window.status_var.get() != expected) {
      std::fprintf(stderr, "solve through the window did not finish as expected: %s\n",
                   window.status_var.get().c_str());
      std::exit(1);
    }
    legs.ratio_spawned.push_back(legs.window.back() / legs.spawned.back());
    legs.ratio_in_process.push_back(legs.window.back() / legs.in_process.back());
  }
  // The longest block of the event loop during each solve, in rounds of their own.
  bench::StallMeter meter(window.interp());
  for (int r = 0; r < std::max(3, rounds / 2); ++r) {
    double longest = meter.measure([&] { window.run_model(); }, [&] { return !solving(window); });
    legs.stall_ms.push_back(longest);
    window._flush_session_save();
  }
  return legs;
}

void print(const char* name, const Legs& legs) {
  std::printf("%s\n", name);
  bench::print_spread("core in-process (s)", bench::spread(legs.in_process), "s");
  bench::print_spread("corvane-solver spawned alone (s)", bench::spread(legs.spawned), "s");
  bench::print_spread("window path, Solve Model (s)", bench::spread(legs.window), "s");
  bench::print_spread("ratio window / spawned solver", bench::spread(legs.ratio_spawned), "");
  bench::print_spread("ratio window / in-process", bench::spread(legs.ratio_in_process), "");
  bench::print_spread("longest event-loop block per solve", bench::spread(legs.stall_ms), "ms");
}

struct Scenario {
  Legs market, trivial;
};

// One scenario in its own folder.
Scenario scenario(const char* name, int history, bool open_data_file, int rounds) {
  corvane_test::TempWorkspace ws;
  std::string data = runs_test::market_split_data(3, 20, 1);
  base::write_file(ws.path("m.mod"), runs_test::MARKET_SPLIT_MODEL);
  base::write_file(ws.path("d.dat"), data);
  if (history)
    base::write_file(ws.path(".velda_session"), corvane_test::session_history_text(history));

  VUZOVU window;
  window.interp().pump_pending();
  if (window._output_session_ids().size() != static_cast<size_t>(history)) {
    std::fprintf(stderr, "the earlier history did not load\n");
    std::exit(1);
  }
  set_text(window.model_text, runs_test::MARKET_SPLIT_MODEL);
  set_text(window.data_text, data);
  if (open_data_file) window.data_file = ws.path("d.dat");
  window.solver.set("scipy");
  // The window writes its working files where the other legs read them.
  std::string model_path = ws.path("tmp/temp_model.mod");
  std::string data_path = open_data_file ? ws.path("d.dat") : ws.path("tmp/temp_data.dat");
  window.run_model();
  wait_for_solve(window);  // a first solve writes the working files

  Scenario out;
  out.market = paired_rounds(window, model_path, data_path, rounds);
  std::printf("\n== %s ==\n", name);
  print("market split 3x20:", out.market);

  // The fixed cost of the path: a model that CBC solves at once.
  const char* tiny = "dvar float+ x;\nminimize x;\nsubject to {\n  x >= 1;\n}";
  set_text(window.model_text, tiny);
  set_text(window.data_text, "");
  window.data_file.reset();
  window.run_model();
  wait_for_solve(window);
  out.trivial =
      paired_rounds(window, ws.path("tmp/temp_model.mod"), ws.path("tmp/temp_data.dat"), rounds);
  print("trivial model (the path's fixed cost):", out.trivial);
  window._on_close();
  return out;
}

double worst_stall(const Scenario& s) {
  double a = bench::spread(s.market.stall_ms).max, b = bench::spread(s.trivial.stall_ms).max;
  return std::max(a, b);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  // One CPU for this process and the solver processes it starts.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(std::max(0, sched_getcpu()), &one);
  sched_setaffinity(0, sizeof one, &one);

  Scenario fresh = scenario("no history, data in the editor", 0, false, rounds);
  Scenario history = scenario("10,000 earlier sessions, an open data file", 10000, true, rounds);
  std::printf(
      "\nratios are medians of the market-split rounds' paired ratios; blocks are the "
      "longest of all metered solves (market split and trivial)\n");
  bench::target("solve_path_vs_spawned_solver", bench::spread(fresh.market.ratio_spawned).median,
                1.05, "ratio");
  bench::target("solve_path_vs_spawned_solver_10000_sessions",
                bench::spread(history.market.ratio_spawned).median, 1.05, "ratio");
  bench::target("solve_path_longest_block", worst_stall(fresh), 16, "ms");
  bench::target("solve_path_longest_block_10000_sessions", worst_stall(history), 16, "ms");
  return 0;
}
