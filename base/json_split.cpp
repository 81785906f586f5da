/*
 * Splits an object's text into key and value slices while tracking only quotation marks, the
 * backslashes before them and bracket depth. value_end walks one value, skipping strings through
 * string_end, until it reaches a ',' or '}' at depth zero. split_object_members repeats key, colon
 * and value until the closing brace. The slices point into `text`, so the caller's buffer must
 * outlive them.
 */
#include "base/json_split.hpp"

#include <cstring>

namespace base {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

// The position after the string that opens at `i`; a quotation mark counts as its end when an
// even number of backslashes precedes it.
std::size_t string_end(std::string_view text, std::size_t i) {
  std::size_t from = i + 1;
  while (from < text.size()) {
    const void* found = std::memchr(text.data() + from, '"', text.size() - from);
    if (!found) return kNone;
    std::size_t quote = static_cast<const char*>(found) - text.data();
    std::size_t slashes = 0;
    while (quote - slashes > from && text[quote - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return quote + 1;
    from = quote + 1;
  }
  return kNone;
}

// The position of the ',' or '}' that ends the value starting at `i`, or kNone.
std::size_t value_end(std::string_view text, std::size_t i) {
  std::size_t depth = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      i = string_end(text, i);
      if (i == kNone) return kNone;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // A ']' with no bracket open cannot end an object member, so it fails. Brackets are counted
      // together, not matched by kind.
      if (depth == 0) return c == '}' ? i : kNone;
      --depth;
    } else if (c == ',' && depth == 0) {
      return i;
    }
    ++i;
  }
  return kNone;
}

}  // namespace

std::optional<std::vector<MemberText>> split_object_members(std::string_view text) {
  std::size_t i = skip_space(text, 0);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  std::vector<MemberText> members;
  i = skip_space(text, i + 1);
  bool closed = i < text.size() && text[i] == '}';
  while (!closed) {
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    std::size_t key_end = string_end(text, i);
    if (key_end == kNone) return std::nullopt;
    std::string_view key = text.substr(i, key_end - i);
    i = skip_space(text, key_end);
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    std::size_t start = skip_space(text, i + 1);
    std::size_t end = value_end(text, start);
    if (end == kNone) return std::nullopt;
    std::size_t last = end;
    while (last > start && is_space(text[last - 1])) --last;
    // An empty value, as in {"a":,}, ends the member at once and is refused.
    if (last == start) return std::nullopt;
    members.push_back({key, text.substr(start, last - start)});
    closed = text[end] == '}';
    i = skip_space(text, end + 1);
  }
  // With no members `i` still sits on the '}', hence the extra step. Only white space may follow,
  // so "{} x" fails.
  if (skip_space(text, i + (members.empty() ? 1 : 0)) != text.size()) return std::nullopt;
  return members;
}

}  // namespace base
