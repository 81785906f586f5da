// Two editor actions at scale under the stall meter: switching the theme (through the Theme
// menu's command, which defers to idle time) with a 100,000-line model open, and opening a file
// whose one line holds many tokens (a data list `c = [ ... ];`, a model sum of many terms),
// where every tag operation on the line costs time in proportion to the line. For the long
// lines the longest block is given with the time until the line is coloured, or that it was
// not within the bench's limit. Left out: the X server's drawing.
// Run under a display: xvfb-run -a build-rel/bench_editor_scale
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "bench/generated_model.hpp"
#include "bench/stall_meter.hpp"
#include "highlight/line_tags.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

bool colouring_done(VUZOVU& window, const tk::Widget& editor) {
  auto it = window._highlight_colours.find(editor.path());
  return it == window._highlight_colours.end() || !it->second->busy();
}

std::string data_list(int numbers) {
  std::string s = "c = [";
  for (int i = 0; i < numbers; ++i)
    s += std::to_string(i * 7 % 1000) + (i + 1 < numbers ? ", " : "");
  return s + "];\n";
}

std::string model_sum(int terms) {
  std::string s = "dvar float+ x[1..10];\nminimize ";
  for (int i = 0; i < terms; ++i)
    s += (i ? " + " : "") + std::to_string(i % 9 + 1) + " * x[" + std::to_string(i % 10 + 1) + "]";
  return s + ";\n";
}

}  // namespace

int main() {
  corvane_test::TempWorkspace workspace;
  VUZOVU window;
  tk::Interp& ip = window.interp();
  ip.call({"wm", "geometry", ".", "1000x700"});
  ip.pump_until([] { return false; }, 300);
  bench::StallMeter meter(ip);
  std::printf("editor_scale (stall meter: 2 ms ticker; figures in ms)\n");

  // Theme switch with a 100,000-line model open.
  const std::string model = bench::generated_model(100000);
  base::write_file("big.mod", model);
  ip.call({"proc", "tk_getOpenFile", "args",
           tk::Obj{"return", std::filesystem::absolute("big.mod").string()}});
  window.open_model();
  ip.pump_until([&] { return colouring_done(window, window.model_text); }, 120000);
  std::vector<double> theme;
  for (int r = 0; r < 6; ++r) {
    const std::string to = r % 2 == 0 ? "darkly" : "flatly";
    bool switched = false;
    theme.push_back(meter.measure([&] { window._make_theme_cmd(to)(); },
                                  [&] {
                                    switched = switched || window.theme_var.get() == to;
                                    return switched && colouring_done(window, window.model_text) &&
                                           colouring_done(window, window.data_text);
                                  }));
  }
  bench::print_spread("theme switch, 100,000 lines: longest block", bench::spread(theme), "ms");

  // A theme switch while the opened model is still being coloured in slices: the switch runs
  // `update idletasks`, which must run one slice then, not every waiting line. The switch is
  // made from a 1 ms timer once the slices run (a timer fires between two slices); its own
  // duration is the block it causes.
  std::vector<double> while_colouring;
  for (int r = 0; r < 3; ++r) {
    window.new_model();
    ip.pump_until([&] { return colouring_done(window, window.model_text); }, 60000);
    window.open_model();
    const std::string to = window.theme_var.get() == "darkly" ? "flatly" : "darkly";
    std::function<void()> poll = [&] {
      auto it = window._highlight_colours.find(window.model_text.path());
      if (it != window._highlight_colours.end() && !it->second->lexing &&
          it->second->slices_armed) {
        auto t0 = std::chrono::steady_clock::now();
        window.set_theme(to);
        while_colouring.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
      } else if (!colouring_done(window, window.model_text)) {
        ip.after(1, poll);  // not slicing yet; a text coloured before any slice is left out
      }
    };
    ip.after(1, poll);
    ip.pump_until([&] { return colouring_done(window, window.model_text); }, 120000);
    ip.pump_until([] { return false; }, 50);
  }
  if (!while_colouring.empty())
    bench::print_spread("theme switch while a 100,000-line model is coloured: longest block",
                        bench::spread(while_colouring), "ms");

  // One long line of tokens.
  struct LongCase {
    const char* name;
    std::string text;
    bool data;
  };
  std::vector<LongCase> cases = {{"data list of 2,000 numbers", data_list(2000), true},
                                 {"data list of 8,000 numbers", data_list(8000), true},
                                 {"model sum of 2,000 terms", model_sum(2000), false},
                                 {"model sum of 4,000 terms", model_sum(4000), false}};
  double worst_long = 0;
  for (const LongCase& c : cases) {
    window.new_model();
    ip.pump_until([&] { return colouring_done(window, window.model_text); }, 60000);
    const std::string path = c.data ? "long.dat" : "long.mod";
    base::write_file(path, c.text);
    ip.call({"proc", "tk_getOpenFile", "args",
             tk::Obj{"return", std::filesystem::absolute(path).string()}});
    const tk::Widget& editor = c.data ? window.data_text : window.model_text;
    double block = meter.measure([&] { c.data ? window.open_data() : window.open_model(); },
                                 [&] { return colouring_done(window, editor); }, 30000);
    std::printf("  %-28s %7zu bytes: longest block %8.1f ms, coloured after %s%.0f ms\n", c.name,
                c.text.size(), block, meter.settled() ? "" : "more than ", meter.busy_ms());
    worst_long = std::max(worst_long, block);
  }
  bench::target("theme_switch_100000_lines_longest_block", bench::spread(theme).median, 200, "ms");
  bench::target("theme_switch_while_colouring_longest_block",
                while_colouring.empty() ? 1e9 : bench::spread(while_colouring).median, 200, "ms");
  bench::target("open_long_line_longest_block", worst_long, 300, "ms");
  return 0;
}
