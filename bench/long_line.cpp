// Very long lines in the output: the time from creating the window until a session whose one
// line is 16 KB .. 1 MB is shown (history restored, panel laid out, window idle), and the
// time to show a 1 MB line appended to the viewed session (an error echoing a huge name).
// Each round pairs the start with a short-line history as the reference, so the figure is
// what the long line adds. Left out: the window system's own drawing of the pixels.
// Run under a display: xvfb-run -a build/bench_long_line
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

using Ms = std::chrono::duration<double, std::milli>;

std::string long_line(std::size_t bytes) {
  std::string line;
  line.reserve(bytes);
  while (line.size() < bytes) line += "abcdefghij-" + std::to_string(line.size()) + " ";
  line.resize(bytes);
  return line;
}

void write_session(const std::string& text) {
  const std::string sid = "2026-01-01 10:00:00.000000";
  Json state = Json::object();
  state["output_sessions"] = Json::object({{sid, "Solve: Solving model...\n" + text + "\n"}});
  state["output_session_ids"] = Json::array({sid});
  state["output_session_display"] = Json::object({{sid, "2026-01-01 10:00:00 \u2022 Solve"}});
  state["viewing_output_session_id"] = sid;
  base::write_file(".velda_session", state.dump(2));
}

// Builds the window and runs it until it idles with everything shown.
double start_ms() {
  auto t0 = std::chrono::steady_clock::now();
  VUZOVU window;
  window.interp().call({"update"});
  return Ms(std::chrono::steady_clock::now() - t0).count();
}

double append_ms(std::size_t bytes) {
  write_session("short");
  VUZOVU window;
  window.interp().call({"update"});
  std::string text = "\nError: no such file: '" + long_line(bytes) + "'\n";
  auto t0 = std::chrono::steady_clock::now();
  window._append_output(text);
  window.interp().call({"update"});
  return Ms(std::chrono::steady_clock::now() - t0).count();
}

struct Spread {
  double min, median, max;
};

Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main() {
  corvane_test::TempWorkspace workspace;
  const int rounds = 3;
  double extra_1mb = 0;
  for (std::size_t kb : {16, 64, 256, 1024}) {
    std::vector<double> extra, reference;
    for (int r = 0; r < rounds; ++r) {
      write_session("short");
      double ref = start_ms();
      write_session(long_line(kb * 1024));
      double with_line = start_ms();
      reference.push_back(ref);
      extra.push_back(with_line - ref);
    }
    Spread e = spread(extra), ref = spread(reference);
    std::printf(
        "start with a %4zu KB line: +%.0f ms over the reference (min %.0f, max %.0f); "
        "reference start %.0f ms\n",
        kb, e.median, e.min, e.max, ref.median);
    if (kb == 1024) extra_1mb = e.median;
  }
  std::vector<double> appended;
  for (int r = 0; r < rounds; ++r) appended.push_back(append_ms(1 << 20));
  Spread a = spread(appended);
  std::printf("append a 1 MB line to the shown session: %.0f ms (min %.0f, max %.0f)\n", a.median,
              a.min, a.max);
  std::printf("TARGET start_with_1mb_line %.0f 1000 ms %s\n", extra_1mb,
              extra_1mb <= 1000 ? "PASS" : "FAIL");
  std::printf("TARGET append_1mb_line %.0f 1000 ms %s\n", a.median,
              a.median <= 1000 ? "PASS" : "FAIL");
  return 0;
}
