// Times a solve through the window's path (spawn corvane-solver, compile, solve, report into
// the session) against the core solving the same files in this process, on a market-split
// model that keeps CBC busy for about a second. Needs a display (run under xvfb-run).
//
//   bench_solve_path [rounds]
#include <sys/resource.h>
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/paths.hpp"
#include "runs/solver_process.hpp"
#include "tests/runs/market_split.hpp"
#include "tests/support/window_fixture.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// CPU seconds (user and system) of this process or of its collected children.
double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// System CPU seconds and minor page faults.
std::pair<double, long> sys_and_faults(int who) {
  rusage u{};
  getrusage(who, &u);
  return {static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6,
          u.ru_minflt};
}

// Runs the event loop as the window's main loop does (blocking for the next event) until
// the solve has ended.
void wait_for_solve(VUZOVU& window) {
  while (window._solver_process || window._active_operation) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  corvane_test::TempWorkspace ws;
  std::string data = runs_test::market_split_data(3, 20, 1);
  base::write_file(ws.path("m.mod"), runs_test::MARKET_SPLIT_MODEL);
  base::write_file(ws.path("d.dat"), data);

  VUZOVU window;
  window.interp().pump_pending();
  auto set_text = [&](const tk::Widget& w, const std::string& text) {
    w.call({"delete", "1.0", "end"});
    w.call({"insert", "1.0", text});
  };
  set_text(window.model_text, runs_test::MARKET_SPLIT_MODEL);
  set_text(window.data_text, data);
  window.solver.set("scipy");

  std::vector<double> in_process, through_window, cpu_in_process, cpu_child;
  double sys_in_process = 0, sys_child = 0;
  long faults_in_process = 0, faults_child = 0;
  for (int r = 0; r < rounds; ++r) {
    auto s0 = sys_and_faults(RUSAGE_SELF);
    double c0 = cpu_seconds(RUSAGE_SELF);
    auto t0 = Clock::now();
    nlohmann::ordered_json result = velda::core::solve(ws.path("m.mod"), ws.path("d.dat"), "scipy");
    in_process.push_back(seconds_since(t0));
    cpu_in_process.push_back(cpu_seconds(RUSAGE_SELF) - c0);
    auto s1 = sys_and_faults(RUSAGE_SELF);
    sys_in_process += s1.first - s0.first;
    faults_in_process += s1.second - s0.second;
    auto s2 = sys_and_faults(RUSAGE_CHILDREN);
    double c1 = cpu_seconds(RUSAGE_CHILDREN);

    auto t1 = Clock::now();
    window.run_model();
    wait_for_solve(window);
    through_window.push_back(seconds_since(t1));
    cpu_child.push_back(cpu_seconds(RUSAGE_CHILDREN) - c1);
    auto s3 = sys_and_faults(RUSAGE_CHILDREN);
    sys_child += s3.first - s2.first;
    faults_child += s3.second - s2.second;
    if (window.status_var.get() != result["message"].get<std::string>()) {
      std::fprintf(stderr, "solve through the window did not finish as expected: %s\n",
                   window.status_var.get().c_str());
      return 1;
    }
  }
  // The fixed cost of the window's path: a model that CBC solves at once, through the window
  // and in this process.
  const char* tiny = "dvar float+ x;\nminimize x;\nsubject to {\n  x >= 1;\n}";
  set_text(window.model_text, tiny);
  set_text(window.data_text, "");
  base::write_file(ws.path("tiny.mod"), tiny);
  base::write_file(ws.path("tiny.dat"), "");
  std::vector<double> trivial, trivial_in_process;
  for (int r = 0; r < rounds; ++r) {
    auto t = Clock::now();
    window.run_model();
    wait_for_solve(window);
    trivial.push_back(seconds_since(t));
    t = Clock::now();
    velda::core::solve(ws.path("tiny.mod"), ws.path("tiny.dat"), "scipy");
    trivial_in_process.push_back(seconds_since(t));
  }

  for (int r = 0; r < rounds; ++r)
    std::printf("round %d: in-process %.3f s, window %.3f s\n", r + 1, in_process[r],
                through_window[r]);
  double a = median(in_process), b = median(through_window);
  double a_min = *std::min_element(in_process.begin(), in_process.end());
  double b_min = *std::min_element(through_window.begin(), through_window.end());
  std::printf("market split 3x20, %d rounds\n", rounds);
  std::printf("core in-process solve:                       median %.3f s, best %.3f s\n", a,
              a_min);
  std::printf("window path (spawn, compile, solve, report): median %.3f s, best %.3f s\n", b,
              b_min);
  std::printf("CPU time: in-process solve median %.3f s, corvane-solver median %.3f s\n",
              median(cpu_in_process), median(cpu_child));
  std::printf(
      "per solve: system CPU in-process %.3f s, corvane-solver %.3f s; minor faults %ld, %ld\n",
      sys_in_process / rounds, sys_child / rounds, faults_in_process / rounds,
      faults_child / rounds);
  std::printf("trivial model: window path median %.3f s, in-process median %.3f s\n",
              median(trivial), median(trivial_in_process));
  std::printf("ratio window/in-process: median %.3f, best %.3f (target <= 1.05)\n", b / a,
              b_min / a_min);
  return 0;
}
