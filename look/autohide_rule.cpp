/*
 * Decides from the two view fractions a widget reports as text whether its vertical scrollbar is
 * needed.
 */
#include "look/autohide_rule.hpp"

#include <cctype>
#include <cstdlib>

namespace look {

namespace {

std::optional<double> decimal(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  // Anything but white space after the number, as in "0.5x", makes the text not a number.
  if (*end) return std::nullopt;
  return value;
}

}  // namespace

bool scrollbar_needed(const std::string& first, const std::string& last) {
  auto top = decimal(first), bottom = decimal(last);
  if (!top || !bottom) return false;
  // A view of 0 to 1 needs no bar; 0.2 to 0.9 does.
  return !(*top <= 0.0 && *bottom >= 1.0);
}

}  // namespace look
