// Start-up: time from creating the main window to its first mapped frame, and resident
// memory once it idles. Run under a display (xvfb-run -a build/bench_startup).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/window_fixture.hpp"

namespace {

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main() {
  corvane_test::TempWorkspace workspace;
  const int runs = 5;
  double best_ms = 1e9, total_ms = 0, first_ms = 0;
  long rss = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    VUZOVU window;
    bool mapped = false;
    window.interp().bind(
        ".", "<Map>",
        [&](const std::vector<std::string>&) {
          mapped = true;
          return std::string();
        },
        {}, true);
    window.interp().pump_until([&] { return mapped; }, 10000);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (i == 0) first_ms = ms;
    best_ms = std::min(best_ms, ms);
    total_ms += ms;
    // Idle for a moment so discovery and start-up timers have run.
    auto idle_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    window.interp().pump_until([&] { return std::chrono::steady_clock::now() >= idle_until; },
                               1000);
    rss = resident_kib();
  }
  std::printf(
      "startup to first mapped window: first %.1f ms, best %.1f ms, mean %.1f ms (%d runs)\n",
      first_ms, best_ms, total_ms / runs, runs);
  std::printf("resident memory when idle: %.1f MiB\n", rss / 1024.0);
  return 0;
}
