/*
 * Builds the syntax check's message from a prefix, a line number and the first line of an error
 * text, cuts the hint off a message, and tells whether a message names a given line; the functions
 * share no state.
 */
#include "highlight/syntax_message.hpp"

#include <vector>

#include "base/text.hpp"

namespace highlight {

std::string syntax_error_message(std::string_view prefix, long line, std::string_view error_text) {
  std::string first_line = "Unknown syntax error";
  if (!error_text.empty()) {
    std::vector<std::string> lines = base::splitlines(error_text);
    // An error text that splits into no lines leaves the message ending in ": " with nothing after
    // it.
    first_line = lines.empty() ? std::string() : lines.front();
  }
  return std::string(prefix) + std::to_string(line) + ": " + first_line;
}

std::optional<std::string> strip_hint(const std::optional<std::string>& message) {
  if (!message || message->empty()) return message;
  std::string text = base::strip(*message);
  size_t cut = text.find(" Hint:");
  // The line-break form is sought only when no " Hint:" occurs anywhere, so a space form later in
  // the text still wins.
  if (cut == std::string::npos) cut = text.find("\nHint:");
  if (cut == std::string::npos) return text;
  // `text` has no leading white space, so stripping the head removes only its trailing one.
  return base::strip(std::string_view(text).substr(0, cut));
}

bool names_line(std::string_view message, long line) {
  const std::string needle = "line " + std::to_string(line);
  for (size_t at = message.find(needle); at != std::string_view::npos;
       at = message.find(needle, at + 1)) {
    size_t after = at + needle.size();
    if (after == message.size() || message[after] < '0' || message[after] > '9') return true;
  }
  return false;
}

}  // namespace highlight
