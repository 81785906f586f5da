// The highlight pass of the model editor over a generated 10,000-line model, against the time
// to insert the same text into an empty text widget, measured in paired rounds in one process;
// and the cost of typing one character (the edit, the caret status and the re-armed timer)
// before any pass is due. Run under a display: xvfb-run -a build/bench_highlight_pass.
//
// Figures are wall time on the Tk thread (what the user waits for) with thread CPU time
// beside them. The typing figure leaves out Tk's redraw of the line, printed apart.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/generated_model.hpp"
#include "tests/support/window_fixture.hpp"
#include "velda/core/velda_core.hpp"

namespace {

double cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Timing {
  std::vector<double> wall, cpu;
  template <class F>
  void measure(F&& f) {
    double c0 = cpu_ms();
    auto t0 = std::chrono::steady_clock::now();
    f();
    wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(cpu_ms() - c0);
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void print(const char* what, const Timing& t) {
  std::printf("  %-44s min %7.2f  median %7.2f  max %7.2f ms  (cpu median %.2f ms)\n", what,
              *std::min_element(t.wall.begin(), t.wall.end()), median(t.wall),
              *std::max_element(t.wall.begin(), t.wall.end()), median(t.cpu));
}

void target(const char* name, double measured, double limit, const char* unit) {
  std::printf("TARGET %s %.2f %.2f %s %s\n", name, measured, limit, unit,
              measured <= limit ? "PASS" : "FAIL");
}

}  // namespace

int main() {
  corvane_test::TempWorkspace workspace;
  VUZOVU window;
  tk::Interp& ip = window.interp();
  ip.pump_until([] { return false; }, 300);  // start-up work settles
  const tk::Widget& editor = window.model_text;
  const std::string model = bench::generated_model(10000);
  const int rounds = 15;

  Timing insert, full_pass, edit_pass, typing, redraw, lex_parse;
  for (int round = 0; round < rounds; ++round) {
    // Reference: the same text into an empty text widget.
    tk::Widget fresh = tk::make(ip, "text", ip.child_path(".", "reference"));
    insert.measure([&] { fresh.call({"insert", "1.0", model}); });
    ip.call({"destroy", fresh.path()});

    // A pass over the model just put into the editor: every line is coloured.
    editor.call({"delete", "1.0", "end"});
    editor.call({"insert", "1.0", model});
    full_pass.measure([&] { window.highlight(editor, false, true); });

    // One character typed in the middle, then the pass that follows it.
    std::string at = std::to_string(5000 + round) + ".3";
    editor.call({"mark", "set", "insert", at});
    typing.measure([&] {
      editor.call({"insert", "insert", "q"});
      window._on_text_change(editor, false);
    });
    redraw.measure([&] { ip.call({"update", "idletasks"}); });
    edit_pass.measure([&] { window.highlight(editor, false, true); });

    lex_parse.measure([&] {
      auto tokens = velda::core::RIRLexer().tokenize(model);
      velda::core::RIRParser().parse(tokens);
    });
  }
  window._cancel_all_scheduled_highlights();

  std::printf("highlight_pass: %zu lines, %zu bytes, %d paired rounds\n",
              std::count(model.begin(), model.end(), '\n'), model.size(), rounds);
  print("insert into an empty text widget", insert);
  print("validate pass after one typed character", edit_pass);
  print("validate pass colouring every line", full_pass);
  print("typing one character (edit, status, timer)", typing);
  print("redraw after that character (Tk's own)", redraw);
  print("lexer + parser alone", lex_parse);
  std::vector<double> ratio, full_ratio;
  for (int i = 0; i < rounds; ++i) {
    ratio.push_back(edit_pass.wall[i] / insert.wall[i]);
    full_ratio.push_back(full_pass.wall[i] / insert.wall[i]);
  }
  std::printf("  pass / insert, paired: median %.2f (every line coloured: %.2f)\n", median(ratio),
              median(full_ratio));
  target("highlight_validate_pass_10000_lines", median(edit_pass.wall), 16, "ms");
  target("highlight_pass_to_insert_ratio", median(ratio), 2, "ratio");
  target("highlight_typing_one_character", median(typing.wall), 2, "ms");
  return 0;
}
