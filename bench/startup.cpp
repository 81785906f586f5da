// Start-up as a user waits for it: whole processes, timed from outside on the same display.
// First, exec to the first map of the main window. The reference is a `wish` window of the
// same size that shows a menu bar and a text widget with one line of text (so it, too, starts
// the fonts and the text machinery), started in the same round (paired rounds, the three legs'
// order rotating); an empty `wish` window is shown beside it for comparison. Then, with an
// earlier history of 1,000, 10,000 and 100,000 realistic sessions in the working folder and
// without one, in rounds whose legs' order rotates: exec to the first map and exec to the
// history list holding every earlier session, with the window answering (asked through Tk's
// `send` every 5 ms). A history of 8 MB or more (10,000 sessions and up) is loaded behind the
// first frame on a thread of the window's own. The history's growth is the cost each session
// adds to that wait at 100,000 against the cost it adds at 10,000 (each over the start without
// history of the same round): 1.00 when the wait grows linearly. With 100,000 sessions the
// targets are exec to the list filled, and, with the program held to one CPU as on a loaded
// machine, exec to the first map. Not counted: the frames drawn after the map, and work the
// window does later (model discovery, the side-panel settling). Run under a display
// (xvfb-run -a). Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per
// target.
//
//   bench_startup [rounds] [corvane program, default the one built beside this bench]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"

// Last: it brings Xlib, whose macros would break the headers above.
#include "bench/launched_window.hpp"

namespace {

void print_ms(const char* what, const bench::Spread& s, const char* extra = "") {
  std::printf("  %-50s %8.1f %8.1f %8.1f ms%s\n", what, s.min * 1e3, s.median * 1e3, s.max * 1e3,
              extra);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  corvane_test::TempWorkspace ws;
  bench::LaunchWatch watch;
  const std::string corvane = argc > 2 ? argv[2] : std::string(CORVANE_BUILD_DIR) + "/corvane";
  base::write_file(ws.path("empty.tcl"), "wm geometry . 1150x700\n");
  base::write_file(ws.path("fuller.tcl"),
                   "wm geometry . 1150x700\n"
                   "menu .bar\n"
                   "menu .bar.file -tearoff 0\n"
                   ".bar.file add command -label Open\n"
                   ".bar add cascade -label File -menu .bar.file\n"
                   ". configure -menu .bar\n"
                   "text .text\n"
                   ".text insert end {maximize z: x + y;}\n"
                   "pack .text -fill both -expand 1\n");
  const std::vector<std::string> wish = {"wish", ws.path("empty.tcl")};
  const std::vector<std::string> fuller_wish = {"wish", ws.path("fuller.tcl")};

  // A working folder per history size, each with its own configuration folder.
  const std::vector<int> sizes = {0, 1000, 10000, 100000};
  std::vector<std::string> dirs;
  for (int n : sizes) {
    std::string dir = ws.path("history-" + std::to_string(n));
    std::filesystem::create_directories(dir + "/config");
    if (n) base::write_file(dir + "/.velda_session", corvane_test::session_history_text(n));
    dirs.push_back(dir);
  }
  auto to_map = [&](const std::vector<std::string>& program, size_t dir, bool one_cpu = false) {
    watch.start(program, dirs[dir], bench::environment_in(dirs[dir] + "/config"), one_cpu);
    double seconds = watch.wait_for_map();
    watch.end();
    return seconds;
  };

  // Paired rounds without history: the fuller wish, the empty wish and corvane one after the
  // other, the order rotating.
  std::vector<double> ours, fuller, empty, ratio, ratio_empty;
  for (int r = 0; r < rounds; ++r) {
    double legs[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      int leg = (r + k) % 3;
      legs[leg] = to_map(leg == 0   ? fuller_wish
                         : leg == 1 ? wish
                                    : std::vector<std::string>{corvane},
                         0);
    }
    fuller.push_back(legs[0]);
    empty.push_back(legs[1]);
    ours.push_back(legs[2]);
    ratio.push_back(legs[2] / legs[0]);
    ratio_empty.push_back(legs[2] / legs[1]);
  }
  bench::Spread q = bench::spread(ratio), qe = bench::spread(ratio_empty);
  std::printf("exec to first map, %d rounds of three (min / median / max)\n", rounds);
  print_ms("wish, menu bar and text:", bench::spread(fuller));
  print_ms("empty wish 1150x700:", bench::spread(empty));
  print_ms("corvane, no history:", bench::spread(ours));
  std::printf("  ratio corvane/fuller wish: %5.2f %5.2f %5.2f\n", q.min, q.median, q.max);
  std::printf("  ratio corvane/empty wish:  %5.2f %5.2f %5.2f\n", qe.min, qe.median, qe.max);

  // With history, one round a start in each folder, the order rotating: exec to the first map
  // and exec to the list holding every earlier session.
  const int history_rounds = std::max(3, rounds / 2);
  std::vector<std::vector<double>> map(sizes.size()), filled(sizes.size());
  std::vector<double> growth;
  for (int r = 0; r < history_rounds; ++r) {
    std::vector<double> list_s(sizes.size());
    for (size_t k = 0; k < sizes.size(); ++k) {
      size_t i = (static_cast<size_t>(r) + k) % sizes.size();
      watch.start({corvane}, dirs[i], bench::environment_in(dirs[i] + "/config"));
      map[i].push_back(watch.wait_for_map());
      list_s[i] = watch.wait_for_list(sizes[i]);
      filled[i].push_back(list_s[i]);
      watch.end();
    }
    // The cost a session adds at 100,000 over the cost it adds at 10,000; a round where
    // 10,000 sessions cost nothing measurable gives no ratio it could pass with.
    double per_10k = (list_s[2] - list_s[0]) / 10000, per_100k = (list_s[3] - list_s[0]) / 100000;
    growth.push_back(per_10k > 0 ? per_100k / per_10k : std::numeric_limits<double>::infinity());
  }
  std::printf("with history, %d rounds, the legs' order rotating (min / median / max)\n",
              history_rounds);
  for (size_t i = 0; i < sizes.size(); ++i) {
    char what[96];
    std::snprintf(
        what, sizeof what, "corvane, %6d sessions (%5.1f MB), first map:", sizes[i],
        sizes[i]
            ? static_cast<double>(std::filesystem::file_size(dirs[i] + "/.velda_session")) / 1e6
            : 0.0);
    print_ms(what, bench::spread(map[i]));
    std::snprintf(what, sizeof what, "corvane, %6d sessions, list filled:", sizes[i]);
    print_ms(what, bench::spread(filled[i]));
  }
  bench::Spread g = bench::spread(growth);
  std::printf("  cost per session at 100,000 / at 10,000 (list filled): %.2f %.2f %.2f\n", g.min,
              g.median, g.max);

  // The largest history again with the program held to one CPU, as on a loaded machine.
  std::vector<double> one_cpu, one_cpu_filled;
  for (int r = 0; r < std::max(1, rounds / 3); ++r) {
    watch.start({corvane}, dirs.back(), bench::environment_in(dirs.back() + "/config"), true);
    one_cpu.push_back(watch.wait_for_map());
    one_cpu_filled.push_back(watch.wait_for_list(sizes.back()));
    watch.end();
  }
  bench::Spread single = bench::spread(one_cpu);
  print_ms("corvane, 100000 sessions, one CPU, first map:", single);
  print_ms("corvane, 100000 sessions, one CPU, list filled:", bench::spread(one_cpu_filled));

  bench::target("startup_first_frame_vs_wish_menu_text", q.median, 1.3, "ratio");
  bench::target("startup_100000_sessions", bench::spread(filled[3]).median, 2, "s");
  bench::target("startup_100000_sessions_one_cpu_first_frame", single.median, 1, "s");
  bench::target("startup_history_linear", g.median, 1.5, "ratio");
  return 0;
}
