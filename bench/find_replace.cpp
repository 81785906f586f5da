// Find and Replace on a 100,000-line model, driven through the dialog's buttons as a user
// clicks them: Next from the top to the one hit near the end (literal and regular
// expression), and Replace All of 100,000 hits with its undo. Each round is paired with a
// reference taken in the same run: reading the editor's text ("get 1.0 end-1c"), which every
// search must do afresh, and for Replace All the widget's own write of a text of the same
// size. The figures leave out drawing: Tk redraws at idle time, after the click returns.
// Run under a display (xvfb-run); pass a number of rounds to change the default of 15.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/window_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Stats {
  double min, median, max;
};

Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// Each line holds "xv" once: 100,000 hits for Replace All; the one target is on the last line.
std::string big_model(int lines) {
  std::string out;
  out.reserve(static_cast<size_t>(lines) * 48);
  for (int i = 0; i < lines - 1; ++i)
    out += "subject to c" + std::to_string(i) + ": xv[" + std::to_string(i % 97) +
           "] + 2 * y <= " + std::to_string(i) + ";\n";
  out += "maximize zeta_target: sum(i in I) xv[i];";
  return out;
}

void report(const char* name, const Stats& ours, const Stats& ref, double limit) {
  std::printf("%-22s ours min/median/max %7.2f %7.2f %7.2f ms   reference %7.2f %7.2f %7.2f ms"
              "   ratio %.2f\n",
              name, ours.min, ours.median, ours.max, ref.min, ref.median, ref.max,
              ours.median / ref.median);
  std::printf("TARGET %s %.2f %.0f ms %s\n", name, ours.median, limit,
              ours.median <= limit ? "PASS" : "FAIL");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  corvane_test::TempWorkspace workspace;
  VUZOVU win;
  tk::Interp& ip = win.interp();
  ip.pump_pending();
  tk::Widget editor = win.model_text;
  editor.call({"insert", "1.0", big_model(100000)});
  editor.call({"edit", "reset"});
  ip.call({"update"});

  win._open_find_replace_dialog();
  const std::string dlg = win._find_replace_dialog.path();
  auto set_entry = [&](const char* entry, const char* text) {
    ip.call({dlg + "." + entry, "delete", 0, "end"});
    ip.call({dlg + "." + entry, "insert", 0, text});
  };
  auto set_regex = [&](bool on) {
    ip.call({"set", ip.call({dlg + ".regex_cb", "cget", "-variable"}), on ? 1 : 0});
  };
  auto click = [&](const char* button) { ip.call({dlg + ".btn_frame." + button, "invoke"}); };
  auto reference_read = [&] {
    auto t0 = Clock::now();
    editor.call_obj({"get", "1.0", "end-1c"});
    return ms_since(t0);
  };

  std::printf("model: %s lines, %s characters; %d rounds\n",
              editor.call({"count", "-lines", "1.0", "end"}).c_str(),
              editor.call({"count", "-chars", "1.0", "end"}).c_str(), rounds);

  struct NextCase {
    const char* name;
    const char* pattern;
    bool regex;
  };
  for (const NextCase& c : {NextCase{"find_next_literal", "zeta_target", false},
                            NextCase{"find_next_regex", "zeta_t[a-z]+get", true}}) {
    set_entry("find_entry", c.pattern);
    set_regex(c.regex);
    std::vector<double> ours, ref;
    for (int i = 0; i < rounds; ++i) {
      editor.call({"tag", "remove", "find_match", "1.0", "end"});
      auto t0 = Clock::now();
      click("next");
      ours.push_back(ms_since(t0));
      ref.push_back(reference_read());
      if (editor.call({"tag", "ranges", "find_match"}) != "100000.9 100000.20") {
        std::printf("%s: wrong hit %s\n", c.name,
                    editor.call({"tag", "ranges", "find_match"}).c_str());
        return 1;
      }
    }
    report(c.name, stats(ours), stats(ref), 10);
  }

  // Replace All, then one undo must give the model back.
  set_regex(false);
  set_entry("find_entry", "xv");
  set_entry("replace_entry", "yw");
  const std::string original = editor.call({"get", "1.0", "end-1c"});
  std::vector<double> ours, ref;
  int undo_steps_ok = 1;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    click("replace_all");
    ours.push_back(ms_since(t0));
    const std::string replaced = editor.call({"get", "1.0", "end-1c"});
    editor.call({"edit", "undo"});
    if (editor.call({"get", "1.0", "end-1c"}) != original) undo_steps_ok = 0;
    editor.call({"edit", "reset"});
    auto t1 = Clock::now();
    editor.call({"replace", "1.0", "end-1c", replaced});
    ref.push_back(ms_since(t1));
    editor.call({"edit", "undo"});
    editor.call({"edit", "reset"});
  }
  report("replace_all_100k", stats(ours), stats(ref), 200);
  std::printf("TARGET replace_all_undo_steps %d 1 steps %s\n", undo_steps_ok ? 1 : 0,
              undo_steps_ok ? "PASS" : "FAIL");
  return 0;
}
