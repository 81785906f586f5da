// Start-up as a user waits for it: whole processes, from exec to the first map of the main
// window, timed from outside on the same display. The reference is a `wish` window of the same
// size that shows a menu bar and a text widget with one line of text (so it, too, starts the
// fonts and the text machinery), started in the same round (paired rounds, the three legs'
// order rotating); an empty `wish` window is shown beside it for comparison; then the same
// with an earlier history of 1,000, 10,000 and 100,000 realistic sessions in the working
// folder, and the largest history once more on one CPU. A history of 8 MB or more (10,000
// sessions and up) is loaded behind the first frame on a thread of the window's own: with
// several CPUs it starts in the constructor and runs beside the start, on one CPU it starts at
// the map, so the one-CPU figure is the first map with the load about to take the CPU. When the
// history is usable after that is measured in-process by bench_session_file. Not counted: the
// frames drawn after the map, and work the window does later (model discovery, the side-panel
// settling, the history's arrival). Run under a display (xvfb-run -a).
//
//   bench_startup [rounds] [corvane program, default the one built beside this bench]
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"

// After the test support: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
  double min, median, max;
};

Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// Watches the display for top-level windows being mapped.
class MapWatch {
 public:
  MapWatch() : display_(XOpenDisplay(nullptr)) {
    if (!display_) {
      std::fprintf(stderr, "no display (run under xvfb-run -a)\n");
      std::exit(2);
    }
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, True);
  }
  ~MapWatch() { XCloseDisplay(display_); }

  // Starts `argv` in `dir` with `env` and returns the seconds until it maps a top-level
  // window; the process is then killed and reaped.
  // With `one_cpu`, the program runs on a single CPU (the one this bench runs on).
  double time_to_map(const std::vector<std::string>& argv, const std::string& dir,
                     const std::vector<std::string>& env, bool one_cpu = false) {
    XSync(display_, True);  // forget earlier events
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    // The child takes this process's CPU set when it starts; this process gets its own back.
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    if (one_cpu) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(std::max(0, sched_getcpu()), &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    Clock::time_point start = Clock::now();
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    if (one_cpu) sched_setaffinity(0, sizeof all, &all);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      std::fprintf(stderr, "cannot start %s\n", args[0]);
      std::exit(2);
    }
    double seconds = -1;
    while (seconds < 0) {
      while (XPending(display_)) {
        XEvent ev;
        XNextEvent(display_, &ev);
        if (ev.type == MapNotify && !ev.xmap.override_redirect) {
          seconds = std::chrono::duration<double>(Clock::now() - start).count();
          break;
        }
      }
      if (seconds >= 0) break;
      if (std::chrono::duration<double>(Clock::now() - start).count() > 120) {
        std::fprintf(stderr, "%s did not map a window within 120 s\n", args[0]);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::exit(1);
      }
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      poll(&p, 1, 50);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return seconds;
  }

 private:
  Display* display_;
};

// The environment of a started program: ours, with its own configuration folder and no
// provider keys (model discovery then stays local).
std::vector<std::string> environment_in(const std::string& config) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    for (const char* drop : {"XDG_CONFIG_HOME=", "OPENAI_API_KEY=", "GEMINI_API_KEY="})
      if (s.rfind(drop, 0) == 0) s.clear();
    if (!s.empty()) env.push_back(s);
  }
  env.push_back("XDG_CONFIG_HOME=" + config);
  return env;
}

const char* verdict(bool ok) {
  return ok ? "PASS" : "FAIL";
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  corvane_test::TempWorkspace ws;
  MapWatch watch;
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

  // Paired rounds without history: the fuller wish, the empty wish and corvane one after the
  // other, the order rotating.
  std::vector<double> ours, fuller, empty, ratio, ratio_empty;
  for (int r = 0; r < rounds; ++r) {
    auto env = environment_in(dirs[0] + "/config");
    double legs[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      int leg = (r + k) % 3;
      legs[leg] = watch.time_to_map(leg == 0   ? fuller_wish
                                    : leg == 1 ? wish
                                               : std::vector<std::string>{corvane},
                                    dirs[0], env);
    }
    fuller.push_back(legs[0]);
    empty.push_back(legs[1]);
    ours.push_back(legs[2]);
    ratio.push_back(legs[2] / legs[0]);
    ratio_empty.push_back(legs[2] / legs[1]);
  }
  Stats f = stats(fuller), w = stats(empty), c = stats(ours), q = stats(ratio),
        qe = stats(ratio_empty);
  std::printf("exec to first map, %d rounds of three (min / median / max)\n", rounds);
  std::printf("  wish, menu bar and text:  %6.1f %6.1f %6.1f ms\n", f.min * 1e3, f.median * 1e3,
              f.max * 1e3);
  std::printf("  empty wish 1150x700:      %6.1f %6.1f %6.1f ms\n", w.min * 1e3, w.median * 1e3,
              w.max * 1e3);
  std::printf("  corvane, no history:      %6.1f %6.1f %6.1f ms\n", c.min * 1e3, c.median * 1e3,
              c.max * 1e3);
  std::printf("  ratio corvane/fuller wish: %5.2f %5.2f %5.2f\n", q.min, q.median, q.max);
  std::printf("  ratio corvane/empty wish:  %5.2f %5.2f %5.2f\n", qe.min, qe.median, qe.max);

  // With history: the same start in folders whose session file holds earlier sessions.
  std::vector<double> medians = {c.median};
  for (size_t i = 1; i < sizes.size(); ++i) {
    int n = sizes[i];
    int k = n >= 100000 ? std::max(1, rounds / 3) : rounds;
    std::vector<double> t;
    for (int r = 0; r < k; ++r)
      t.push_back(watch.time_to_map({corvane}, dirs[i], environment_in(dirs[i] + "/config")));
    Stats s = stats(t);
    medians.push_back(s.median);
    std::printf("  corvane, %6d earlier sessions (%5.1f MB): %7.1f %7.1f %7.1f ms (%d runs)\n", n,
                static_cast<double>(std::filesystem::file_size(dirs[i] + "/.velda_session")) / 1e6,
                s.min * 1e3, s.median * 1e3, s.max * 1e3, k);
  }
  // The largest history again with the program held to one CPU, as on a loaded machine.
  std::vector<double> one_cpu;
  for (int r = 0; r < std::max(1, rounds / 3); ++r)
    one_cpu.push_back(
        watch.time_to_map({corvane}, dirs.back(), environment_in(dirs.back() + "/config"), true));
  Stats single = stats(one_cpu);
  std::printf("  corvane, %6d earlier sessions, one CPU:    %7.1f %7.1f %7.1f ms (%zu runs)\n",
              sizes.back(), single.min * 1e3, single.median * 1e3, single.max * 1e3,
              one_cpu.size());

  // Linear: the cost each session adds at 100,000 against the cost it adds at 10,000. Below a
  // microsecond a session (the load behind the first frame leaves the map nearly flat) the
  // figures are noise, so the ratio is taken against at least that.
  double per_10k = (medians[2] - medians[0]) / 10000, per_100k = (medians[3] - medians[0]) / 100000;
  const double flat = 1e-6;
  double growth = std::max(per_100k, flat) / std::max(per_10k, flat);
  std::printf("  added per session: %.1f us at 10,000, %.1f us at 100,000\n", per_10k * 1e6,
              per_100k * 1e6);

  std::printf("TARGET startup_first_frame_vs_wish_menu_text %.2f 1.3 ratio %s\n", q.median,
              verdict(q.median <= 1.3));
  std::printf("TARGET startup_100000_sessions %.2f 2 s %s\n", medians[3],
              verdict(medians[3] <= 2.0));
  std::printf("TARGET startup_100000_sessions_one_cpu_first_frame %.2f 1 s %s\n", single.median,
              verdict(single.median <= 1.0));
  std::printf("TARGET startup_history_linear %.2f 1.50 ratio %s\n", growth, verdict(growth <= 1.5));
  return 0;
}
