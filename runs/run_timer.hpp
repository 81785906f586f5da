#pragma once
// The elapsed-time text of a running solve.
#include <string>

namespace runs {

// "Elapsed HH:MM:SS"; hours are not wrapped, negative times read as zero.
std::string elapsed_text(long long whole_seconds);

// Whole seconds between two readings of a clock in seconds: the whole-second boundaries passed,
// so a reading 0.3 s after a start at 10.9 s gives one; a clock that went back gives zero.
long long elapsed_whole_seconds(double started, double now);

}  // namespace runs
