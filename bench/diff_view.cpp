// Compares model texts of a few sizes with the line diff, and fills the compared lines into a
// diff view, and prints how long each of the two steps took on its own (the fill is timed
// with the comparison already made, up to the view's idle redraw): a few scattered edits,
// and two texts with no line in common (the worst case of the edit-script search).
#include <chrono>
#include <cstdio>
#include <string>

#include "sessions/diff_fill.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

std::string model_text(int lines, int variant, int every) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    out += "subject to c" + std::to_string(i) + ": x[" + std::to_string(i) + "] + y <= ";
    out += std::to_string((every > 0 && i % every == 0) ? i + variant : i) + ";\n";
  }
  return out;
}

}  // namespace

int main() {
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  corvane_test::TempWorkspace workspace;
  VUZOVU window;
  tk::Interp& ip = window.interp();
  ip.pump_pending();
  tk::Widget top = tk::make(ip, "toplevel", ".bench");
  tk::Widget page = tk::make(ip, "ttk::frame", ".bench.page");
  ip.call({"pack", page.path(), "-fill", "both", "-expand", 1});
  tk::Widget text = window._create_diff_preview_text(page);
  window._configure_diff_preview_tags(text);

  std::printf("%-28s %8s %10s %10s\n", "case", "lines", "diff ms", "fill ms");
  double edited_20000_ms = 0;  // diff and fill of the 20,000-line case with scattered edits
  struct Case {
    const char* name;
    int lines;
    int every;  // one edited line in this many; 1 with an offset gives no common line
  };
  for (const Case& c : {Case{"1 line in 50 edited", 2000, 50},
                        Case{"1 line in 50 edited", 20000, 50}, Case{"no line in common", 2000, 1},
                        Case{"no line in common", 10000, 1}, Case{"no line in common", 40000, 1}}) {
    const std::string a = model_text(c.lines, 0, c.every);
    const std::string b = model_text(c.lines, 1000000, c.every);
    auto t0 = clock::now();
    auto lines = sessions::diff_texts(a, b);
    auto t1 = clock::now();
    sessions::fill_diff_text(text, lines);
    ip.call({"update", "idletasks"});
    auto t2 = clock::now();
    std::printf("%-28s %8d %10.1f %10.1f   (%zu diff lines)\n", c.name, c.lines, ms(t1 - t0),
                ms(t2 - t1), lines.size());
    if (c.lines == 20000 && c.every == 50) edited_20000_ms = ms(t2 - t0);
  }
  // Opening the Diff window of a long model should not stall the window for more than a second.
  std::printf("TARGET diff_view_20000_lines %.0f 1000 ms %s\n", edited_20000_ms,
              edited_20000_ms <= 1000 ? "PASS" : "FAIL");
  return 0;
}
