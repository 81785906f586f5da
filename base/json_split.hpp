#pragma once
// Finds where the members of a JSON object lie in its text, so that a large document can be
// read in parts on several threads (base::parse_json). Only strings and brackets are scanned:
// the parts themselves are checked by the reader that parses them.
#include <optional>
#include <string_view>
#include <vector>

namespace base {

struct MemberText {
  std::string_view key;    // the key as written, quotes and escapes included
  std::string_view value;  // the value as written, without the white space around it
};

// The members of the object that `text` holds (white space around it allowed), in order.
// Nothing when `text` is not an object whose strings close and whose brackets balance.
std::optional<std::vector<MemberText>> split_object_members(std::string_view text);

}  // namespace base
