#pragma once
// The elapsed-time text of a running solve.
#include <string>

namespace runs {

// "Elapsed HH:MM:SS"; hours are not wrapped, negative times read as zero.
std::string elapsed_text(long long whole_seconds);

}  // namespace runs
