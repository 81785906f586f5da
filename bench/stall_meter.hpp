#pragma once
// The stall meter of the benches that drive the window: a 2 ms `after` ticker on the window's
// event loop, and the longest gap between two ticks while an action runs and while the loop
// then works off what the action left for later (idle slices, timers): the longest time the
// window did not answer, as a user feels it. The figure includes the action's own synchronous
// part and the machine's scheduling delays under load; it leaves out the X server's drawing.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "tk/interp.hpp"

namespace bench {

class StallMeter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StallMeter(tk::Interp& ip) : ip_(ip) {}
  ~StallMeter() {
    if (!id_.empty()) ip_.after_cancel(id_);
  }

  // Runs `action`, then the event loop until `settled` holds and three more ticks came; gives
  // the longest block in ms. `busy_ms()` is then the time from the action's start until
  // settled.
  double measure(
      const std::function<void()>& action,
      const std::function<bool()>& settled = [] { return true; }, int timeout_ms = 120000) {
    if (id_.empty()) arm();
    int before = ticks_;
    ip_.pump_until([&] { return ticks_ >= before + 2; }, 1000);
    longest_ = 0;
    after_longest_ = 0;
    auto t0 = Clock::now();
    last_ = t0;
    acted_ = false;
    action();
    acted_ = true;
    first_after_ = true;
    bool done = false;
    int after = ticks_;
    ip_.pump_until(
        [&] {
          if (!done && settled()) {
            done = true;
            busy_ms_ = ms(Clock::now() - t0);
            after = ticks_;
          }
          return done && ticks_ >= after + 3;
        },
        timeout_ms);
    if (!done) busy_ms_ = ms(Clock::now() - t0);
    settled_ = done;
    // A block the action ended with counts when the next tick shows it.
    longest_ = std::max(longest_, ms(Clock::now() - last_));
    phased_ = false;
    return longest_;
  }
  double busy_ms() const { return busy_ms_; }
  // The longest block after the one the action itself held (what the action left for later).
  double after_ms() const { return after_longest_; }
  bool settled() const { return settled_; }
  // Starts a phase within an action (e.g. from `settled` once the operation ended):
  // phase_ms() then gives the longest block from this moment on.
  void mark() {
    phase_from_ = Clock::now();
    phase_longest_ = 0;
    phased_ = true;
  }
  double phase_ms() const { return phase_longest_; }

 private:
  static double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }
  void arm() {
    id_ = ip_.after(2, [this] {
      auto now = Clock::now();
      double gap = ms(now - last_);
      longest_ = std::max(longest_, gap);
      if (acted_ && !first_after_) after_longest_ = std::max(after_longest_, gap);
      if (acted_) first_after_ = false;
      if (phased_)
        phase_longest_ = std::max(phase_longest_, ms(now - std::max(last_, phase_from_)));
      last_ = now;
      ++ticks_;
      arm();
    });
  }

  tk::Interp& ip_;
  std::string id_;
  Clock::time_point last_ = Clock::now();
  double longest_ = 0, after_longest_ = 0, busy_ms_ = 0;
  bool acted_ = false, first_after_ = false;
  Clock::time_point phase_from_;
  double phase_longest_ = 0;
  bool phased_ = false;
  int ticks_ = 0;
  bool settled_ = false;
};

}  // namespace bench
