#pragma once
// Checks a JSON text in one pass without building its values, and finds where the members of
// its top-level object (and of the objects among them that the caller opens) lie in the text.
// A text passes exactly when parse_json_whole accepts it. Each member also says whether its
// text is written exactly as dump_json(value, 2) writes it at its depth, so that a writer can
// copy those bytes instead of encoding the value again.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct ScannedMember {
  std::string_view key;    // the key as written, quotes and escapes included
  std::string_view value;  // the value as written, without the white space around it
  bool canonical = false;  // key and value written exactly as dump_json(…, 2) writes them
};

struct ScannedObject {
  std::vector<ScannedMember> members;  // the top-level object's members, in order
  // For each member: its value's members when the caller opened it and it is an object.
  std::vector<std::optional<std::vector<ScannedMember>>> opened;
};

// Checks `text`; throws nlohmann's parse_error where parse_json_whole throws one (the message
// may differ). Nothing when the text holds a value other than an object. `open(raw_key)` says
// which top-level members' objects are listed member by member.
std::optional<ScannedObject> scan_json(std::string_view text,
                                       const std::function<bool(std::string_view)>& open);

// The text of a string as written (quotes included) that scan_json passed.
std::string decode_json_string(std::string_view written);

}  // namespace base
