#pragma once
// "Try this and carry on": runs a step whose failure must not stop its caller (a cosmetic
// widget change, a clean-up on the way out) and leaves a trace of the failure, its kind and
// message, at DEBUG on a named log channel instead of letting it vanish.
#include <exception>
#include <string>
#include <utility>

namespace base {

// Logs "passed over: <Kind>: <message>" at DEBUG on the channel.
void log_passed_over(const std::string& channel, const std::exception& e);

// Runs step; a failure is logged on the channel and swallowed. True when the step finished.
template <class Fn>
bool carry_on(const std::string& channel, Fn&& step) {
  try {
    std::forward<Fn>(step)();
    return true;
  } catch (const std::exception& e) {
    log_passed_over(channel, e);
    return false;
  }
}

}  // namespace base
