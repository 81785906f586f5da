#pragma once
// A program started as a user starts it and watched from outside, on the same display: the
// time from exec to its first top-level window being mapped, to its history list holding a
// number of rows (asked through Tk's `send`, which the program answers from its event loop, so
// the answer also says the window answers), and from the window manager's close request to the
// process's exit. The asking costs the watched program one short event per poll (every 5 ms).
// Needs a display (run under xvfb-run -a).
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tk/interp.hpp"

// After the Tk layer: Xlib's macros (None, Bool) would break other headers.
#include <X11/Xlib.h>

extern char** environ;

namespace bench {

// The environment of a started program: ours, with its own configuration folder and no
// provider keys (model discovery then stays local).
inline std::vector<std::string> environment_in(const std::string& config) {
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

class LaunchWatch {
 public:
  using Clock = std::chrono::steady_clock;

  LaunchWatch() : display_(XOpenDisplay(nullptr)) {
    if (!display_) {
      std::fprintf(stderr, "no display (run under xvfb-run -a)\n");
      std::exit(2);
    }
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, True);
    // This process's own interpreter, never shown, only to ask the started one.
    asker_.call({"wm", "withdraw", "."});
    asker_.pump_pending();
    known_ = interps();
  }
  ~LaunchWatch() {
    end();
    XCloseDisplay(display_);
  }
  LaunchWatch(const LaunchWatch&) = delete;
  LaunchWatch& operator=(const LaunchWatch&) = delete;

  // Starts `argv` in `dir` with `env`; with `one_cpu`, held to the CPU this process runs on.
  void start(const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& env, bool one_cpu = false) {
    end();
    XSync(display_, True);  // forget earlier events
    known_ = interps();
    app_.clear();
    list_.clear();
    top_ = 0;
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child takes this process's CPU set when it starts; this process gets its own back.
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    if (one_cpu) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(std::max(0, sched_getcpu()), &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    start_ = Clock::now();
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    if (one_cpu) sched_setaffinity(0, sizeof all, &all);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      std::fprintf(stderr, "cannot start %s\n", args[0]);
      std::exit(2);
    }
    program_ = argv[0];
  }

  // Seconds from exec until the program mapped a top-level window.
  double wait_for_map() {
    while (!top_) {
      while (XPending(display_)) {
        XEvent ev;
        XNextEvent(display_, &ev);
        if (ev.type == MapNotify && !ev.xmap.override_redirect && !top_) {
          mapped_ = since_start();
          top_ = ev.xmap.window;
        }
      }
      if (top_) break;
      check_deadline("map a window");
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      poll(&p, 1, 20);
    }
    return mapped_;
  }

  // Seconds from exec until the history list holds at least `rows` rows and the window
  // answered the question.
  double wait_for_list(long rows) {
    wait_for_map();
    for (;;) {
      if (list_.empty()) find_list();
      if (!list_.empty()) {
        std::string size;
        if (ask(tk::list({list_, "size"}), size) && std::atol(size.c_str()) >= rows)
          return since_start();
      }
      check_deadline("fill its history list");
      asker_.pump_until([] { return false; }, 5);
    }
  }

  // Asks the window to close as a window manager does (WM_DELETE_WINDOW on the mapped
  // top-level) and gives the seconds until the process has exited.
  double close() {
    wait_for_map();
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = top_;
    ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    Clock::time_point t0 = Clock::now();
    XSendEvent(display_, top_, False, NoEventMask, &ev);
    XFlush(display_);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::duration<double>(Clock::now() - t0).count() > 120) {
        std::fprintf(stderr, "%s did not exit within 120 s of the close\n", program_.c_str());
        std::exit(1);
      }
      poll(nullptr, 0, 1);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    pid_ = 0;
    forget_dead_names();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s ended with status %d after the close\n", program_.c_str(), status);
      std::exit(1);
    }
    return seconds;
  }

  // Kills a program still running, and waits until its interpreter's name is gone from the
  // display's register: a dead name still listed when the next program starts would be taken
  // for an earlier one's, and the next program could take it up.
  void end() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
    forget_dead_names();
  }

 private:
  double since_start() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
  }
  void check_deadline(const char* what) {
    if (since_start() > 120) {
      std::fprintf(stderr, "%s did not %s within 120 s\n", program_.c_str(), what);
      end();
      std::exit(1);
    }
  }
  void forget_dead_names() {
    Clock::time_point t0 = Clock::now();
    for (;;) {
      std::set<std::string> now = interps();
      if (std::includes(known_.begin(), known_.end(), now.begin(), now.end())) return;
      if (std::chrono::duration<double>(Clock::now() - t0).count() > 5) {
        std::string names;
        for (const std::string& n : now) names += " {" + n + "}";
        std::fprintf(stderr, "an ended program's interpreter is still listed on the display:%s\n",
                     names.c_str());
        std::exit(1);
      }
      asker_.pump_until([] { return false; }, 5);
    }
  }
  std::set<std::string> interps() {
    std::set<std::string> out;
    for (const std::string& name : tk::list_items(asker_.call_obj({"winfo", "interps"})))
      out.insert(name);
    return out;
  }
  // Sends `script` (text of this bench, never the program's) to the started program.
  bool ask(const tk::Obj& script, std::string& answer) {
    try {
      answer = asker_.call({"send", app_, script});
      return true;
    } catch (const tk::TclError&) {
      return false;  // not registered yet, or the widget not made yet
    }
  }
  // The started program's interpreter, then its history list (the listbox of the sessions
  // panel, found by the path its panel gives it).
  void find_list() {
    if (app_.empty()) {
      for (const std::string& name : interps())
        if (!known_.count(name)) app_ = name;
      if (app_.empty()) return;
    }
    static const char* kFind =
        "apply {{} {\n"
        "  set queue [list .]\n"
        "  while {[llength $queue]} {\n"
        "    set w [lindex $queue 0]; set queue [lrange $queue 1 end]\n"
        "    if {[string match *.sessions.surface.list $w]} {return $w}\n"
        "    lappend queue {*}[winfo children $w]\n"
        "  }\n"
        "}}";
    std::string path;
    if (ask(kFind, path) && !path.empty()) list_ = path;
  }

  Display* display_;
  tk::Interp asker_;
  std::set<std::string> known_;
  std::string app_, list_, program_;
  pid_t pid_ = 0;
  Clock::time_point start_;
  ::Window top_ = 0;
  double mapped_ = 0;
};

}  // namespace bench
