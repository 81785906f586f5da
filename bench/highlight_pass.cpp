// The highlighting of the model editor as a user meets it, on generated models: opening a
// 10,000-line and a 100,000-line model through Open Model (the window's longest block, and
// whether the lines in view are coloured as soon as any colours arrive), and typing 200 keystrokes
// in a row at four places of a 10,000-line model with the validate pass after each keystroke
// (as when the user pauses after every key: the worst case). References in the same run:
// inserting the same text into an empty text widget, and the lexer and parser alone.
// Run under a display: xvfb-run -a build-rel/bench_highlight_pass
//
// Figures are wall time on the Tk thread; the stall meter (bench/stall_meter.hpp) gives the
// longest time the loop did not answer, slices of colouring at idle time included. Left out:
// the X server's drawing.
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "bench/generated_model.hpp"
#include "bench/stall_meter.hpp"
#include "highlight/line_tags.hpp"
#include "tests/support/window_fixture.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

bool colouring_done(VUZOVU& window, const tk::Widget& editor) {
  auto it = window._highlight_colours.find(editor.path());
  return it == window._highlight_colours.end() || !it->second->busy();
}

// Whether every line in the editor's view carries a token tag where its first token is.
bool view_coloured(const tk::Widget& editor) {
  long top = std::stol(editor.call({"index", "@0,0"}));
  long bottom = std::stol(editor.call({"index", "@0,10000"}));
  for (long l = top; l <= bottom; ++l) {
    std::string first = editor.call(
        {"search", "-regexp", "[a-z]", std::to_string(l) + ".0", std::to_string(l) + ".end"});
    if (first.empty()) continue;
    if (editor.call({"tag", "names", first}).empty()) return false;
  }
  return true;
}

}  // namespace

int main() {
  corvane_test::TempWorkspace workspace;
  VUZOVU window;
  tk::Interp& ip = window.interp();
  ip.call({"wm", "geometry", ".", "1000x700"});
  ip.pump_until([] { return false; }, 300);  // start-up work settles
  const tk::Widget& editor = window.model_text;
  bench::StallMeter meter(ip);
  std::printf("highlight_pass (stall meter: 2 ms ticker; figures in ms)\n");

  // Open Model, answered by a stand-in for the file dialog.
  double open_block[2] = {0, 0};
  const int sizes[2] = {10000, 100000};
  for (int s = 0; s < 2; ++s) {
    const std::string model = bench::generated_model(sizes[s]);
    const std::string path = "model_" + std::to_string(sizes[s]) + ".mod";
    base::write_file(path, model);
    ip.call({"proc", "tk_getOpenFile", "args",
             tk::Obj{"return", std::filesystem::absolute(path).string()}});
    std::vector<double> blocks, busy, insert;
    int view_ok = 0;
    const int rounds = 3;
    for (int r = 0; r < rounds; ++r) {
      window.new_model();
      ip.pump_until([&] { return colouring_done(window, editor); }, 60000);
      // Whether the lines in view carry their colours as soon as any colours arrive (a
      // worker's result is applied from the view outwards).
      bool in_view = false, checked = false;
      auto first_colours = [&] {
        if (checked || window._highlight_colours[editor.path()]->lexing) return;
        checked = true;
        in_view = view_coloured(editor);
      };
      blocks.push_back(meter.measure(
          [&] {
            window.open_model();
            first_colours();
          },
          [&] {
            first_colours();
            return colouring_done(window, editor);
          }));
      busy.push_back(meter.busy_ms());
      view_ok += in_view;
      tk::Widget fresh = tk::make(ip, "text", ip.child_path(".", "reference"));
      auto t0 = Clock::now();
      fresh.call({"insert", "1.0", model});
      insert.push_back(ms_since(t0));
      ip.call({"destroy", fresh.path()});
    }
    std::printf("open a %d-line model (%zu bytes), %d rounds:\n", sizes[s], model.size(), rounds);
    bench::print_spread("longest block", bench::spread(blocks), "ms");
    // A text of more than 5,000 lines is coloured near its view only (highlight/line_window).
    bench::print_spread("until colouring ends (every line, or those near the view)",
                        bench::spread(busy), "ms");
    bench::print_spread("reference: insert into an empty text", bench::spread(insert), "ms");
    std::printf("  lines in view coloured when the first colours arrive: %d of %d rounds\n",
                view_ok, rounds);
    open_block[s] = bench::spread(blocks).median;
  }

  // Typing continuously in the 10,000-line model.
  {
    const std::string model = bench::generated_model(10000);
    base::write_file("model_10000.mod", model);
    ip.call({"proc", "tk_getOpenFile", "args",
             tk::Obj{"return", std::filesystem::absolute("model_10000.mod").string()}});
    window.open_model();
    ip.pump_until([&] { return colouring_done(window, editor); }, 60000);
    const std::string typed = "  x[1] + y[2] <= 3; // \"limit\" on /* x */ \n";
    const char* places[] = {"12.0", "2500.0", "5000.0", "9000.0"};
    std::vector<double> passes, keys, blocks;
    for (const char* place : places) {
      editor.call({"mark", "set", "insert", place});
      for (int k = 0; k < 50; ++k) {
        std::string ch(1, typed[static_cast<size_t>(k) % typed.size()]);
        double key_ms = 0, pass_ms = 0;
        double block = meter.measure(
            [&] {
              auto t0 = Clock::now();
              ip.call({"tk::TextInsert", editor.path(), ch});
              window._on_text_change(editor, false);
              key_ms = ms_since(t0);
              t0 = Clock::now();
              window._run_scheduled_highlight(editor, false, true);
              pass_ms = ms_since(t0);
            },
            [&] { return colouring_done(window, editor); });
        keys.push_back(key_ms);
        passes.push_back(pass_ms);
        blocks.push_back(block);
      }
    }
    window._cancel_all_scheduled_highlights();
    std::vector<double> lex;
    for (int r = 0; r < 5; ++r) {
      std::string text = editor.call({"get", "1.0", "end"});
      auto t0 = Clock::now();
      auto tokens = velda::core::RIRLexer().tokenize(text);
      try {
        velda::core::RIRParser().parse(tokens);
      } catch (const velda::core::SyntaxError&) {
        // The typed text may leave the model unparsable; the time is what counts.
      }
      lex.push_back(ms_since(t0));
    }
    std::printf("typing 200 keystrokes at 4 places of a 10,000-line model, a pass after each:\n");
    std::printf("  pass on the Tk thread: median %.2f  p99 %.2f  max %.2f ms\n",
                percentile(passes, 0.5), percentile(passes, 0.99), percentile(passes, 1));
    std::printf(
        "  longest block per keystroke (key, pass, worker's result applied, idle slices): "
        "median %.2f  p99 %.2f  max %.2f ms\n",
        percentile(blocks, 0.5), percentile(blocks, 0.99), percentile(blocks, 1));
    std::printf("  keystroke (edit, status, timers): median %.2f  p99 %.2f ms\n",
                percentile(keys, 0.5), percentile(keys, 0.99));
    bench::print_spread("reference: lexer + parser alone", bench::spread(lex), "ms");
    bench::target("highlight_open_10000_lines_longest_block", open_block[0], 100, "ms");
    bench::target("highlight_open_100000_lines_longest_block", open_block[1], 300, "ms");
    bench::target("highlight_typing_block_p99", percentile(blocks, 0.99), 16, "ms");
  }
  return 0;
}
