// The elapsed-time display of a running solve in the status bar's last segment.
#include "runs/run_timer.hpp"

#include <cmath>
#include <cstdio>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace runs {

std::string elapsed_text(long long whole_seconds) {
  // A negative count shows as 00:00:00.
  if (whole_seconds < 0) whole_seconds = 0;
  char buf[64];
  // Hours do not wrap at 24, e.g. 90125 seconds gives "Elapsed 25:02:05".
  std::snprintf(buf, sizeof buf, "Elapsed %02lld:%02lld:%02lld", whole_seconds / 3600,
                whole_seconds % 3600 / 60, whole_seconds % 60);
  return buf;
}

long long elapsed_whole_seconds(double started, double now) {
  // The floors are taken before subtracting: started 10.9 and now 11.1 give 1, although only 0.2 s
  // passed.
  long long whole =
      static_cast<long long>(std::floor(now)) - static_cast<long long>(std::floor(started));
  return whole > 0 ? whole : 0;
}

}  // namespace runs

namespace {

// Seconds of the monotonic clock, which no change of the system time moves.
double monotonic_seconds(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

void RunsPart::_start_run_timer() {
  // Cancels any pending tick first, so a second start never leaves two tick chains running.
  _stop_run_timer();
  if (!window().status_runtime_var.empty()) window().status_runtime_var.set(runs::elapsed_text(0));
  _run_started_at = std::chrono::steady_clock::now();
  _tick_run_timer();
}

void RunsPart::_tick_run_timer() {
  // The chain ends itself once the solver process is gone, clearing the display.
  if (!_solver_alive()) {
    _stop_run_timer();
    return;
  }
  auto now = std::chrono::steady_clock::now();
  // Without a recorded start the elapsed time comes out as 0.
  auto started = _run_started_at.value_or(now);
  long long whole = runs::elapsed_whole_seconds(monotonic_seconds(started), monotonic_seconds(now));
  if (!window().status_runtime_var.empty())
    window().status_runtime_var.set(runs::elapsed_text(whole));
  // The id is kept so that _stop_run_timer can cancel this next tick.
  _run_timer_after_id = tk_->after(1000, [this] { _tick_run_timer(); });
}

void RunsPart::_stop_run_timer() {
  if (_run_timer_after_id) {
    base::carry_on(base::log::WINDOW_CHANNEL, [&] { tk_->after_cancel(*_run_timer_after_id); });
  }
  // Reset even if cancelling failed, so a later stop never cancels a stale id.
  _run_timer_after_id.reset();
  _run_started_at.reset();
  if (!window().status_runtime_var.empty()) window().status_runtime_var.set("");
}
