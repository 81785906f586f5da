#pragma once
// Ordered JSON in linear time. nlohmann's ordered map looks every key up by a linear scan,
// so building or parsing a mapping of n members costs n² comparisons: a solution with
// 60,000 variables took seconds. These helpers append members without that scan.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/text.hpp"

namespace base {

// Appends a member whose key the caller knows to be new in `object` (an object or null).
void append_member(Json& object, std::string key, Json value);

// Containers nested deeper than this make the text malformed: copying or printing a value
// recurses once per level, and a small file nested 30,000 deep would overflow the stack.
constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text into ordered values; a repeated key keeps its first place and its last
// value, as a JSON reader usually does. Throws nlohmann's parse_error on malformed text,
// nesting beyond kMaxJsonDepth included.
Json parse_json(std::string_view text);

}  // namespace base
