#pragma once
// The framing of the solver process's one message on its pipe: the length of the JSON body in
// decimal, a line feed, then the body. A reader takes a message only once all of it is there,
// so a child that dies half-way through writing never passes for one that reported.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace runs {

inline std::string frame_message(const std::string& body) {
  return std::to_string(body.size()) + "\n" + body;
}

// The header of a message whose body is `body_length` bytes, for a writer that sends the
// body in pieces after it.
inline std::string frame_header(size_t body_length) {
  return std::to_string(body_length) + "\n";
}

// Offset and length of the body once the header at the start of `buffer` has arrived, whole
// body or not; nothing before that. A header that is not a length never completes.
inline std::optional<std::pair<size_t, size_t>> frame_header(std::string_view buffer) {
  auto nl = buffer.find('\n');
  if (nl == std::string_view::npos || nl == 0 || nl > 19) return std::nullopt;
  size_t length = 0;
  for (size_t i = 0; i < nl; ++i) {
    char c = buffer[i];
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  return std::make_pair(nl + 1, length);
}

// Offset and length of the body of the whole message at the start of `buffer`, or nothing
// while it is incomplete.
inline std::optional<std::pair<size_t, size_t>> frame_bounds(std::string_view buffer) {
  auto header = frame_header(buffer);
  if (!header || buffer.size() - header->first < header->second) return std::nullopt;
  return header;
}

}  // namespace runs
