/*
 * Bounds text for display by counting code points rather than bytes. fold_long_lines inserts line
 * feeds in a single pass, tracking the column and where the last space ended in the output.
 * shorten_middle and cut_short decode to UTF-32 only when the text is too long, then re-encode the
 * parts they keep.
 */
#include "base/long_text.hpp"

#include "base/text.hpp"

namespace base {

namespace {

// Continuation bytes have the form 10xxxxxx; any other byte starts a code point.
bool starts_code_point(unsigned char c) {
  return (c & 0xC0) != 0x80;
}

}  // namespace

std::string fold_long_lines(std::string_view text, std::size_t column, std::size_t limit) {
  // A zero limit is raised to 1, which also keeps the reserve's division and limit / 4 defined.
  if (limit == 0) limit = 1;
  std::string out;
  out.reserve(text.size() + text.size() / limit + 1);
  std::size_t col = column;
  constexpr std::size_t kNone = std::string::npos;
  std::size_t after_space = kNone;  // where in `out` the line's last space ends
  std::size_t space_col = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += ch;
      col = 0;
      after_space = kNone;
      continue;
    }
    // Checked only at a code point's first byte, so a break never splits a sequence. The break
    // moves back to the space only when at most limit / 4 code points follow it. With limit 4096,
    // a space at column 3200 moves an 896-character tail to the new line; a space at 3000 leaves
    // 1096, so the line is cut at 4096.
    if (starts_code_point(c) && col >= limit) {
      if (after_space != kNone && col - space_col <= limit / 4) {
        // What follows the space is short: it moves to the new line, as word wrap would.
        out.insert(after_space, 1, '\n');
        col -= space_col;
      } else {
        out += '\n';
        col = 0;
      }
      after_space = kNone;
    }
    out += ch;
    if (starts_code_point(c)) ++col;
    if (c == ' ') {
      after_space = out.size();
      space_col = col;
    }
  }
  return out;
}

std::string shorten_middle(std::string_view text, std::size_t limit) {
  // The byte size bounds the code point count from above, so a short text skips the count.
  if (text.size() <= limit || length(text) <= limit) return std::string(text);
  const std::u32string_view gap = U" ... ";
  std::u32string chars = decode_utf8(text);
  if (limit <= gap.size()) return encode_utf8(std::u32string_view(chars).substr(0, limit));
  const std::size_t keep = limit - gap.size();
  // The head gets the odd code point: limit 10 keeps 5, so head 3 and tail 2, giving 3 + " ... " +
  // 2.
  const std::size_t head = (keep + 1) / 2;
  const std::size_t tail = keep - head;
  std::u32string out = chars.substr(0, head);
  out += gap;
  out += chars.substr(chars.size() - tail);
  return encode_utf8(out);
}

std::string cut_short(std::string_view text, std::size_t limit, std::string_view marker) {
  if (text.size() <= limit || length(text) <= limit) return std::string(text);
  std::u32string chars = decode_utf8(text);
  chars.resize(limit);
  return encode_utf8(chars) + std::string(marker);
}

}  // namespace base
