#pragma once
// Earlier histories as a working user accumulates them, for benches and tests: each session
// is a finished solve (its report, and snapshots of the model and data it ran), about 1.7 KB
// in the session file, so a history's cost is measured on realistic sizes.
#include <string>

namespace corvane_test {

// The text of a session file holding `count` earlier solve sessions, newest first, the
// newest one current and viewed, no open files.
std::string session_history_text(int count);

}  // namespace corvane_test
