#pragma once
// Local and UTC timestamps with microseconds.
#include <chrono>
#include <string>

namespace base {

using Clock = std::chrono::system_clock;

// strftime-style format of a time point in local time; "%f" gives the microseconds.
std::string format_local(Clock::time_point t, const std::string& fmt);
// ISO 8601 in UTC with microseconds and offset, e.g. "2026-12-14T17:25:21.123456+00:00".
std::string iso_utc(Clock::time_point t);
// Parses "%Y-%m-%d %H:%M:%S.%f" (local time); gives false when the text does not match.
bool parse_local_micro(const std::string& text, Clock::time_point& out);

}  // namespace base
