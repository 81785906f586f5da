// Times a solve through the window's path (spawn corvane-solver, compile, solve, report into
// the session) against the core solving the same files in this process, on a market-split
// model that keeps CBC busy for about a second. Rounds are paired (in-process, then the
// window, one after the other) and the process and its children are pinned to one CPU, so
// each ratio compares like with like; the figures are the paired ratios' min/median/max.
// Runs twice: a fresh folder with the data only in the editor, and a folder whose session
// file holds 10,000 realistic earlier sessions, with the data as an open data file (so the
// window checks it before the solve). Needs a display (run under xvfb-run -a).
//
//   bench_solve_path [rounds]
#include <sched.h>
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/paths.hpp"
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

// Runs the event loop as the window's main loop does (blocking for the next event) until
// the solve has ended.
void wait_for_solve(VUZOVU& window) {
  while (window._solver_process || window._active_operation) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

struct Stats {
  double min, median, max;
};

Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

void set_text(const tk::Widget& w, const std::string& text) {
  w.call({"delete", "1.0", "end"});
  w.call({"insert", "1.0", text});
}

// Paired rounds of one model: the ratio window / in-process of each round.
struct Paired {
  std::vector<double> in_process, window, ratio;
};

Paired paired_rounds(VUZOVU& window, const std::string& model_path, const std::string& data_path,
                     int rounds) {
  Paired p;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    nlohmann::ordered_json result = velda::core::solve(model_path, data_path, "scipy");
    double a = seconds_since(t0);
    auto t1 = Clock::now();
    window.run_model();
    wait_for_solve(window);
    double b = seconds_since(t1);
    if (window.status_var.get() != result["message"].get<std::string>()) {
      std::fprintf(stderr, "solve through the window did not finish as expected: %s\n",
                   window.status_var.get().c_str());
      std::exit(1);
    }
    p.in_process.push_back(a);
    p.window.push_back(b);
    p.ratio.push_back(b / a);
  }
  return p;
}

void print(const char* name, const Paired& p) {
  Stats a = stats(p.in_process), b = stats(p.window), q = stats(p.ratio);
  std::printf("%s\n", name);
  std::printf("  core in-process:  min %.3f  median %.3f  max %.3f s\n", a.min, a.median, a.max);
  std::printf("  window path:      min %.3f  median %.3f  max %.3f s\n", b.min, b.median, b.max);
  std::printf("  paired ratio:     min %.3f  median %.3f  max %.3f\n", q.min, q.median, q.max);
}

// One scenario in its own folder; returns the paired ratios of the market-split model.
Paired scenario(const char* name, int history, bool open_data_file, int rounds) {
  corvane_test::TempWorkspace ws;
  std::string data = runs_test::market_split_data(3, 20, 1);
  base::write_file(ws.path("m.mod"), runs_test::MARKET_SPLIT_MODEL);
  base::write_file(ws.path("d.dat"), data);
  if (history)
    base::write_file(ws.path(".velda_session"), corvane_test::session_history_text(history));

  VUZOVU window;
  window.interp().pump_pending();
  if (window._output_session_ids.size() != static_cast<size_t>(history)) {
    std::fprintf(stderr, "the earlier history did not load\n");
    std::exit(1);
  }
  set_text(window.model_text, runs_test::MARKET_SPLIT_MODEL);
  set_text(window.data_text, data);
  if (open_data_file) window.data_file = ws.path("d.dat");
  window.solver.set("scipy");
  // The window writes its working files where the in-process solve reads them.
  std::string model_path = ws.path("tmp/temp_model.mod");
  std::string data_path = open_data_file ? ws.path("d.dat") : ws.path("tmp/temp_data.dat");
  window.run_model();
  wait_for_solve(window);  // a first solve writes the working files

  Paired market = paired_rounds(window, model_path, data_path, rounds);
  std::printf("\n== %s ==\n", name);
  print("market split 3x20:", market);

  // The fixed cost of the path: a model that CBC solves at once.
  const char* tiny = "dvar float+ x;\nminimize x;\nsubject to {\n  x >= 1;\n}";
  set_text(window.model_text, tiny);
  set_text(window.data_text, "");
  window.data_file.reset();
  window.run_model();
  wait_for_solve(window);
  Paired trivial =
      paired_rounds(window, ws.path("tmp/temp_model.mod"), ws.path("tmp/temp_data.dat"), rounds);
  print("trivial model (the path's fixed cost):", trivial);
  window._on_close();
  return market;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  // One CPU for this process and the solver processes it starts.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(std::max(0, sched_getcpu()), &one);
  sched_setaffinity(0, sizeof one, &one);

  Paired fresh = scenario("no history, data in the editor", 0, false, rounds);
  Paired history = scenario("10,000 earlier sessions, an open data file", 10000, true, rounds);
  double a = stats(fresh.ratio).median, b = stats(history.ratio).median;
  std::printf("\nTARGET solve_path_ratio %.3f 1.050 ratio %s\n", a, a <= 1.05 ? "PASS" : "FAIL");
  std::printf("TARGET solve_path_ratio_10000_sessions %.3f 1.050 ratio %s\n", b,
              b <= 1.05 ? "PASS" : "FAIL");
  return 0;
}
