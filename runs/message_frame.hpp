#pragma once
// The framing of the solver process's one message on its pipe: the length of the JSON body in
// decimal, a line feed, then the body. A reader takes a message only once all of it is there,
// so a child that dies half-way through writing never passes for one that reported.
#include <optional>
#include <string>
#include <utility>

namespace runs {

inline std::string frame_message(const std::string& body) {
  return std::to_string(body.size()) + "\n" + body;
}

// Offset and length of the body of the whole message at the start of `buffer`, or nothing
// while it is incomplete. A header that is not a length never completes.
inline std::optional<std::pair<size_t, size_t>> frame_bounds(const std::string& buffer) {
  auto nl = buffer.find('\n');
  if (nl == std::string::npos || nl == 0 || nl > 19) return std::nullopt;
  size_t length = 0;
  for (size_t i = 0; i < nl; ++i) {
    char c = buffer[i];
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  if (buffer.size() - nl - 1 < length) return std::nullopt;
  return std::make_pair(nl + 1, length);
}

}  // namespace runs
