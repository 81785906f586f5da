#include "base/json_write.hpp"

#include <array>
#include <charconv>

namespace base {
namespace {

// Bytes a JSON string cannot hold as they are: the controls, the quotation mark, the
// backslash. Every other byte of valid UTF-8 is written unchanged.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = table['\\'] = true;
  return table;
}();

void append_string(std::string& out, const std::string& text) {
  if (!valid_utf8(text)) {
    // Invalid bytes become U+FFFD by the library's own rule, which this copies nowhere.
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  static const char* const kHex = "0123456789abcdef";
  out += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !kEscaped[static_cast<unsigned char>(*p)]) ++p;
    out.append(run, p);
    if (p == end) break;
    unsigned char c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out += '"';
}

template <typename Number>
void append_integer(std::string& out, Number n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void append_indent(std::string& out, int indent, int level) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

// About the length of the text of `value` (escapes aside), so the text is built in a buffer
// of its final size: growing a 200 MB buffer step by step copies it again at each step and
// touches twice the memory, and fresh memory is slow to come by on a loaded machine.
std::size_t estimated_size(const Json& value, int indent, int level) {
  const std::size_t line = indent < 0 ? 2 : 2 + static_cast<std::size_t>(indent) * (level + 1);
  switch (value.type()) {
    case Json::value_t::string:
      return value.get_ref<const std::string&>().size() + 2;
    case Json::value_t::object: {
      std::size_t size = 2 + line;
      for (auto it = value.begin(); it != value.end(); ++it)
        size += line + it.key().size() + 4 + estimated_size(it.value(), indent, level + 1);
      return size;
    }
    case Json::value_t::array: {
      std::size_t size = 2 + line;
      for (const Json& item : value) size += line + estimated_size(item, indent, level + 1);
      return size;
    }
    default:
      return 24;
  }
}

}  // namespace

void append_json(std::string& out, const Json& value, int indent, int level) {
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::number_integer:
      append_integer(out, value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      append_integer(out, value.get<std::uint64_t>());
      return;
    case Json::value_t::object:
    case Json::value_t::array: {
      const bool object = value.is_object();
      if (value.empty()) {
        out += object ? "{}" : "[]";
        return;
      }
      out += object ? '{' : '[';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (indent >= 0) append_indent(out, indent, level + 1);
        if (object) {
          append_string(out, it.key());
          out += indent >= 0 ? ": " : ":";
        }
        append_json(out, it.value(), indent, level + 1);
      }
      if (indent >= 0) append_indent(out, indent, level);
      out += object ? '}' : ']';
      return;
    }
    default: {
      // Floats and binary values, rare in what this writes: the library's own text, its line
      // breaks (binary only) indented to this depth.
      std::string text = value.dump(indent, ' ', false, Json::error_handler_t::replace);
      if (indent < 0) {
        out += text;
        return;
      }
      for (char c : text) {
        out += c;
        if (c == '\n') out.append(static_cast<std::size_t>(indent) * level, ' ');
      }
    }
  }
}

std::string dump_json(const Json& value, int indent) {
  std::string out;
  std::size_t estimate = estimated_size(value, indent, 0);
  // Room for escapes: a report's line breaks add about 3%.
  out.reserve(estimate + estimate / 16 + 4096);
  append_json(out, value, indent);
  return out;
}

}  // namespace base
