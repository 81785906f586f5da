// A big solve result through the window: a linear program of 200,000 variables solved with
// Ctrl+R in the model editor, timed from the key to a usable window (the report in the panel
// and the session, the operation ended), beside the core solving the same files in this
// process (linked with the same CBC as corvane-solver). The rounds alternate which leg runs
// first. The stall meter (a 2 ms ticker on the event loop) gives the longest block of the whole
// action, from the key until the session file holds the report (the target: the worst round),
// and, apart, the longest after the operation ended.
// The window keeps an earlier history of 1,000 sessions. Left out: drawing by the X server.
// Run under xvfb-run -a.
//
//   bench_big_result [variables] [rounds]
//
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "bench/big_lp.hpp"
#include "bench/figures.hpp"
#include "bench/stall_meter.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using bench::seconds_since;
const char* const MODEL = bench::BIG_LP_MODEL;

void set_text(const tk::Widget& w, const std::string& text) {
  w.call({"delete", "1.0", "end"});
  w.call({"insert", "1.0", text});
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  corvane_test::TempWorkspace ws;
  base::write_file(ws.path(".velda_session"), corvane_test::session_history_text(1000));
  const std::string data = "n = " + std::to_string(n) + ";";
  base::write_file(ws.path("m.mod"), MODEL);
  base::write_file(ws.path("d.dat"), data);

  VUZOVU window;
  tk::Interp& ip = window.interp();
  set_text(window.model_text, MODEL);
  set_text(window.data_text, data);
  window.solver.set("scipy");
  ip.call({"update"});
  ip.call({"focus", "-force", window.model_text.path()});
  if (!ip.pump_until([&] { return ip.call({"focus"}) == window.model_text.path(); }, 10000)) {
    std::fprintf(stderr, "the model editor did not get the focus\n");
    return 1;
  }
  const std::string session_path = ws.path(".velda_session");
  const std::string last = "x[" + std::to_string(n) + "]";

  std::vector<double> in_process, through_window, ratio, during_ms, after_ms, saved_s;
  bench::StallMeter meter(ip);
  for (int r = 0; r < rounds; ++r) {
    auto core_leg = [&] {
      auto t = Clock::now();
      Json result = velda::core::solve(ws.path("m.mod"), ws.path("d.dat"), "scipy");
      in_process.push_back(seconds_since(t));
      if (result["solution"].size() != static_cast<size_t>(n)) {
        std::fprintf(stderr, "the in-process solve gave another result\n");
        std::exit(1);
      }
    };
    auto window_leg = [&] {
      Clock::time_point t0{}, ended{};
      bool done = false;
      size_t sessions = window._output_session_ids().size();
      double during = meter.measure(
          [&] {
            t0 = Clock::now();
            ip.call({"event", "generate", window.model_text.path(), "<Control-r>"});
          },
          [&] {
            if (!done && window._output_session_ids().size() > sessions &&
                !window._active_operation && !window._solver_process) {
              done = true;
              ended = Clock::now();
              meter.mark();
            }
            return done && !window._session_save_after_id &&
                   base::read_file(session_path).find(last) != std::string::npos;
          });
      if (!meter.settled() || window.status_var.get() != "Optimal solution found.") {
        std::fprintf(stderr, "the solve through the window did not end as expected: %s\n",
                     window.status_var.get().c_str());
        std::exit(1);
      }
      double seconds = std::chrono::duration<double>(ended - t0).count();
      through_window.push_back(seconds);
      during_ms.push_back(during);
      after_ms.push_back(meter.phase_ms());
      saved_s.push_back(meter.busy_ms() / 1e3 - seconds);
    };
    if (r % 2 == 0) {
      core_leg();
      window_leg();
    } else {
      window_leg();
      core_leg();
    }
    ratio.push_back(through_window.back() / in_process.back());
  }

  std::printf("%d variables, %d rounds, 1,000 earlier sessions:\n", n, rounds);
  bench::print_spread("core in-process (s)", bench::spread(in_process), "s");
  bench::print_spread("window, Ctrl+R to usable window (s)", bench::spread(through_window), "s");
  bench::print_spread("ratio window / in-process", bench::spread(ratio), "");
  bench::print_spread("then until the session file holds it (s)", bench::spread(saved_s), "s");
  bench::print_spread("longest block, whole action (ms)", bench::spread(during_ms), "ms");
  bench::print_spread("longest block after the operation ended", bench::spread(after_ms), "ms");
  std::string name = "big_result_" + std::to_string(n);
  bench::target((name + "_vs_in_process").c_str(), bench::spread(ratio).median, 1.3, "ratio");
  bench::target((name + "_longest_block").c_str(), bench::spread(during_ms).max, 100, "ms");
  return 0;
}
