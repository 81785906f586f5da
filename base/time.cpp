/*
 * Formats time points as local or UTC text with microseconds and parses local text back. Both
 * formatters split a time point into whole seconds for strftime and a microsecond remainder that
 * format_tm puts in place of %f first, since strftime has no %f.
 */
#include "base/time.hpp"

#include <cstdio>
#include <ctime>

namespace base {
namespace {

std::string format_tm(const std::tm& tm, long micros, const std::string& fmt) {
  std::string expanded;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 'f') {
      char b[8];
      std::snprintf(b, sizeof b, "%06ld", micros);
      expanded += b;
      ++i;
    } else {
      expanded += fmt[i];
    }
  }
  char buf[256];
  // strftime gives 0 when the result won't fit 256 bytes, so an over-long result is an empty
  // string.
  size_t n = std::strftime(buf, sizeof buf, expanded.c_str(), &tm);
  return std::string(buf, n);
}

long micros_of(Clock::time_point t) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  long m = static_cast<long>(us % 1000000);
  // Before the epoch the remainder is negative: -1.5 s gives -500000, lifted to 500000.
  return m < 0 ? m + 1000000 : m;
}

}  // namespace

std::string format_local(Clock::time_point t, const std::string& fmt) {
  std::time_t tt = Clock::to_time_t(t);
  long m = micros_of(t);
  // to_time_t may round; stepping back keeps the seconds at the floor to match micros_of, so -1.5
  // s shows as second -2 plus 500000 µs.
  if (Clock::from_time_t(tt) > t) --tt;
  std::tm tm{};
  localtime_r(&tt, &tm);
  return format_tm(tm, m, fmt);
}

std::string iso_utc(Clock::time_point t) {
  std::time_t tt = Clock::to_time_t(t);
  long m = micros_of(t);
  if (Clock::from_time_t(tt) > t) --tt;
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return format_tm(tm, m, "%Y-%m-%dT%H:%M:%S.%f+00:00");
}

bool parse_local_micro(const std::string& text, Clock::time_point& out) {
  std::tm tm{};
  int us = 0, consumed = 0;
  // %n is not counted among the 7 and records how far parsing got, so trailing text is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%6d%n", &tm.tm_year, &tm.tm_mon,
                  &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &us, &consumed) != 7 ||
      consumed != static_cast<int>(text.size()))
    return false;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  std::time_t tt = std::mktime(&tm);
  out = Clock::from_time_t(tt) + std::chrono::microseconds(us);
  return true;
}

}  // namespace base
