#pragma once
// What the core's benches share: the spread of repeated figures, whole processes timed from
// spawn to exit with their peak memory and page faults, and the TARGET line each bench ends
// with.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Smallest, middle and largest of a set of figures.
struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

inline void print_spread(const char* what, const Spread& s, const char* unit, double scale = 1) {
  std::printf("  %-44s min %8.3f  median %8.3f  max %8.3f %s\n", what, s.min * scale,
              s.median * scale, s.max * scale, unit);
}

// The last line of a bench for one target: met when the figure is at or below its limit.
inline void target(const char* name, double measured, double limit, const char* unit) {
  std::printf("TARGET %s %.3f %g %s %s\n", name, measured, limit, unit,
              measured <= limit ? "PASS" : "FAIL");
}

// One finished process: wall time from spawn to exit, what it wrote, its peak resident memory
// and its minor page faults (fresh pages it touched).
struct ProcessRun {
  bool ok = false;  // started and exited with status 0
  double seconds = 0;
  std::string out;
  long max_rss_kb = 0;
  long minor_faults = 0;
};

// Runs `argv` to its end with standard output captured (or thrown away) and standard error
// inherited.
inline ProcessRun run_process(const std::vector<std::string>& argv, bool capture = true) {
  ProcessRun run;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture)
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return run;
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.max_rss_kb = usage.ru_maxrss;
  run.minor_faults = usage.ru_minflt;
  return run;
}

// Keeps this process and the children it starts on the CPU it runs on now, so that paired
// processes meet the same CPU and caches.
inline int pin_to_current_cpu() {
  int cpu = sched_getcpu();
  if (cpu < 0) return -1;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

// The path of the running program, to start it again in a fresh process.
inline std::string own_executable() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace bench
