/*
 * Builds error message text: the refusal of a number the solver cannot take, and a syntax error's
 * form with its line in front.
 */
#include "velda/core/errors.hpp"

#include <charconv>
#include <cmath>

#include "velda/core/number_limits.hpp"

namespace velda::core {
namespace {

std::string shortest_text(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

// NaN and infinities are named in words; any other value appears in shortest round-trip form, so
// 1e25 shows as 1e+25.
std::string number_limit_message(const std::string& what, double v) {
  std::string value = std::isnan(v)   ? "not a number"
                      : std::isinf(v) ? "infinite"
                                      : shortest_text(v);
  return what + " is " + value + ": the solver takes only finite numbers below 1e20 in magnitude";
}

std::string SyntaxError::shown() const {
  return "Line " + std::to_string(lineno) + ": " + what();
}

}  // namespace velda::core
