// Very long lines. In the output: the time from creating the window until a session whose one
// line is 16 KB .. 1 MB is shown (history restored, panel laid out, window idle), and the
// time to show a 1 MB line appended to the viewed session (an error echoing a huge name).
// Each round pairs the start with a short-line history as the reference, so the figure is
// what the long line adds. In the editors: opening a file whose one line holds many tokens (a
// data list `c = [ ... ];`, a model sum of many terms) from 32 KB to 1 MB, under the stall
// meter, until the line is coloured; each round pairs it with the same tokens one per line as
// the reference, in alternating order, so the ratio is what the one long line costs beyond
// its tokens. Left out: the window system's own drawing of the pixels.
// Run under a display: xvfb-run -a build/bench_long_line [output|editor|<editor case>]
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "bench/stall_meter.hpp"
#include "highlight/line_tags.hpp"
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

struct Target {
  std::string name;
  double measured, limit;
  const char* unit;
};
std::vector<Target> targets;

void output_lines() {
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
  targets.push_back({"start_with_1mb_line", extra_1mb, 1000, "ms"});
  targets.push_back({"append_1mb_line", a.median, 1000, "ms"});
}

// --- One long line of tokens in an editor ---

// `c = [0, 7, 14, ...];` of about `bytes` bytes; one number per line when `per_line`.
std::string data_list(std::size_t bytes, bool per_line) {
  std::string s = "c = [";
  for (int i = 0; s.size() < bytes; ++i)
    s += (i ? (per_line ? ",\n" : ", ") : "") + std::to_string(i * 7 % 1000);
  return s + "];\n";
}

// `minimize 3 * x[4] + ...;` of about `bytes` bytes; one term per line when `per_line`.
std::string model_sum(std::size_t bytes, bool per_line) {
  std::string s = "dvar float+ x[1..10];\nminimize ";
  for (int i = 0; s.size() < bytes; ++i)
    s += (i ? (per_line ? "\n + " : " + ") : "") + std::to_string(i % 9 + 1) + " * x[" +
         std::to_string(i % 10 + 1) + "]";
  return s + ";\n";
}

bool colouring_done(VUZOVU& window, const tk::Widget& editor) {
  auto it = window._highlight_colours.find(editor.path());
  return it == window._highlight_colours.end() || !it->second->busy();
}

struct Opened {
  double block_ms, coloured_ms;
  bool settled;
  double after_ms;  // the longest block after the open's own (colouring at idle, Tk's layout)
};

// Opens `text` into the data or model editor from an empty window state; the longest block
// and the time until the editor is coloured.
Opened open_file(VUZOVU& window, bench::StallMeter& meter, const std::string& text, bool data,
                 int timeout_ms) {
  tk::Interp& ip = window.interp();
  window.new_model();
  ip.pump_until([&] { return colouring_done(window, window.model_text); }, 60000);
  const std::string path = data ? "long.dat" : "long.mod";
  base::write_file(path, text);
  ip.call({"proc", "tk_getOpenFile", "args",
           tk::Obj{"return", std::filesystem::absolute(path).string()}});
  const tk::Widget& editor = data ? window.data_text : window.model_text;
  double block = meter.measure([&] { data ? window.open_data() : window.open_model(); },
                               [&] { return colouring_done(window, editor); }, timeout_ms);
  return {block, meter.busy_ms(), meter.settled(), meter.after_ms()};
}

void editor_lines(const char* only) {
  VUZOVU window;
  tk::Interp& ip = window.interp();
  ip.call({"wm", "geometry", ".", "1000x700"});
  ip.pump_until([] { return false; }, 300);
  bench::StallMeter meter(ip);
  struct Case {
    const char* name;
    bool data;
    std::size_t bytes;
    int rounds;
  };
  const std::vector<Case> cases = {
      {"data_32k", true, 32 << 10, 3},     {"data_128k", true, 128 << 10, 3},
      {"data_1m", true, 1 << 20, 3},       {"model_38k", false, 38 << 10, 3},
      {"model_128k", false, 128 << 10, 3}, {"model_1m", false, 1 << 20, 3}};
  std::printf("one long line of tokens opened in an editor (stall meter: 2 ms ticker)\n");
  double worst_1m = 0;
  // Time per KB until coloured, by case, for the growth from the smallest line to 1 MB.
  std::vector<std::pair<std::string, double>> per_kb;
  double worst_ratio = 0, worst_scroll = 0;
  for (const Case& c : cases) {
    if (only && std::strcmp(only, c.name) != 0 && std::strcmp(only, "editor") != 0) continue;
    const std::string line = c.data ? data_list(c.bytes, false) : model_sum(c.bytes, false);
    const std::string lines = c.data ? data_list(c.bytes, true) : model_sum(c.bytes, true);
    std::vector<double> blocks, afters, ref_blocks, coloured, ref_coloured, ratios;
    bool settled = true;
    for (int r = 0; r < c.rounds; ++r) {
      Opened ref{}, one{};
      // Alternate which leg goes first.
      if (r % 2 == 0) ref = open_file(window, meter, lines, c.data, 120000);
      one = open_file(window, meter, line, c.data, 120000);
      if (r % 2 == 1) ref = open_file(window, meter, lines, c.data, 120000);
      settled = settled && one.settled;
      blocks.push_back(one.block_ms);
      afters.push_back(one.after_ms);
      ref_blocks.push_back(ref.block_ms);
      coloured.push_back(one.coloured_ms);
      ref_coloured.push_back(ref.coloured_ms);
      ratios.push_back(one.coloured_ms / std::max(ref.coloured_ms, 1.0));
      if (!one.settled) break;  // a line not coloured within the limit is not tried again
    }
    // Sideways across the 1 MB line, as the scrollbar or the End key moves the view: the colours
    // follow the view.
    std::vector<double> scrolls;
    if (c.bytes == (1 << 20) && settled) {
      open_file(window, meter, line, c.data, 120000);
      const tk::Widget& editor = c.data ? window.data_text : window.model_text;
      for (const char* to : {"0.25", "0.5", "1.0", "0.0"})
        scrolls.push_back(meter.measure([&] { editor.call({"xview", "moveto", to}); }));
      std::printf(
          "  %-10s scrolled sideways to 1/4, 1/2, the end and back: longest block %.1f ms "
          "(min %.1f)\n",
          c.name, spread(scrolls).max, spread(scrolls).min);
      worst_scroll = std::max(worst_scroll, spread(scrolls).max);
    }
    Spread b = spread(blocks), t = spread(coloured), ref = spread(ref_coloured), q = spread(ratios);
    std::printf(
        "  %-10s %8zu bytes: longest block %6.1f ms (min %.1f, max %.1f; after the open's own "
        "%.1f); coloured after %s%.0f ms (min %.0f, max %.0f)\n"
        "  %-10s one per line: longest block %6.1f ms, coloured after %.0f ms; long line over "
        "one per line %.2f (min %.2f, max %.2f)\n",
        c.name, line.size(), b.median, b.min, b.max, spread(afters).median,
        settled ? "" : "more than ", t.median, t.min, t.max, "", spread(ref_blocks).median,
        ref.median, q.median, q.min, q.max);
    per_kb.push_back({c.name, t.median / (line.size() / 1024.0)});
    if (c.bytes == (1 << 20)) {
      worst_1m = std::max(worst_1m, settled ? b.median : 1e9);
      worst_ratio = std::max(worst_ratio, q.median);
    }
  }
  for (const auto& [name, ms] : per_kb)
    std::printf("  %-10s %.3f ms per KB until coloured\n", name.c_str(), ms);
  // Growth: time per KB of the 1 MB line over that of the smallest line of the same kind.
  double growth = 0;
  for (const char* kind : {"data", "model"}) {
    double small = 0, big = 0;
    for (const auto& [name, ms] : per_kb) {
      if (name.rfind(kind, 0) != 0) continue;
      if (small == 0) small = ms;
      if (name.ends_with("_1m")) big = ms;
    }
    if (small > 0 && big > 0) growth = std::max(growth, big / small);
  }
  if (worst_1m > 0) {
    targets.push_back({"open_1mb_line_of_tokens_longest_block", worst_1m, 300, "ms"});
    targets.push_back({"open_1mb_line_of_tokens_over_one_per_line", worst_ratio, 2, "x"});
    targets.push_back({"scroll_1mb_line_of_tokens_longest_block", worst_scroll, 300, "ms"});
  }
  if (growth > 0) targets.push_back({"long_line_time_per_kb_1mb_over_smallest", growth, 2, "x"});
}

}  // namespace

int main(int argc, char** argv) {
  corvane_test::TempWorkspace workspace;
  const char* only = argc > 1 ? argv[1] : nullptr;
  if (!only || std::strcmp(only, "output") == 0) output_lines();
  if (!only || std::strcmp(only, "output") != 0) editor_lines(only);
  for (const Target& t : targets)
    std::printf("TARGET %s %.2f %g %s %s\n", t.name.c_str(), t.measured, t.limit, t.unit,
                t.measured <= t.limit ? "PASS" : "FAIL");
  return 0;
}
