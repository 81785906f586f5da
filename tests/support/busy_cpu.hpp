#pragma once
// A busy program sharing the window's CPU, for tests and benches that show an outcome does not
// depend on the machine's load.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>

namespace corvane_test {

// While it lives, the calling thread runs on one CPU only and a second thread spins on that
// same CPU, as a busy program shares a user's machine with the window.
class BusyLoopOnOurCpu {
 public:
  BusyLoopOnOurCpu() {
    sched_getaffinity(0, sizeof saved_, &saved_);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &saved_)) ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    spinner_ = std::thread([this, one] {
      pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      while (!stop_.load(std::memory_order_relaxed)) {
      }
    });
  }
  ~BusyLoopOnOurCpu() {
    stop_ = true;
    spinner_.join();
    sched_setaffinity(0, sizeof saved_, &saved_);
  }
  BusyLoopOnOurCpu(const BusyLoopOnOurCpu&) = delete;
  BusyLoopOnOurCpu& operator=(const BusyLoopOnOurCpu&) = delete;

 private:
  cpu_set_t saved_;
  std::atomic<bool> stop_{false};
  std::thread spinner_;
};

}  // namespace corvane_test
