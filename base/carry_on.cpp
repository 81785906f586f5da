// The trace a step run through base::carry_on leaves when it fails.
#include "base/carry_on.hpp"

#include "base/error.hpp"
#include "base/log.hpp"

namespace base {

void log_passed_over(const std::string& channel, const std::exception& e) {
  try {
    log::get(channel).debug("passed over: %s", {describe(e)});
  } catch (const std::exception&) {
    // The trace is itself best effort: a step that may fail must not fail its caller through
    // the record of that failure (a handler that throws, no memory left for the text).
  }
}

}  // namespace base
