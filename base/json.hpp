#pragma once
// Ordered JSON in linear time. nlohmann's ordered map looks every key up by a linear scan,
// so building or parsing a mapping of n members costs n² comparisons: a solution with
// 60,000 variables took seconds. These helpers append members without that scan.
#include <string>
#include <string_view>

#include "base/text.hpp"

namespace base {

// Appends a member whose key the caller knows to be new in `object` (an object or null).
void append_member(Json& object, std::string key, Json value);

// Parses JSON text into ordered values; a repeated key keeps its first place and its last
// value, as a JSON reader usually does. Throws nlohmann's parse_error on malformed text.
Json parse_json(std::string_view text);

}  // namespace base
