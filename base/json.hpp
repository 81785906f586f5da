#pragma once
// Ordered JSON in linear time. nlohmann's ordered map looks every key up by a linear scan,
// so building or parsing a mapping of n members costs n² comparisons: a solution with
// 60,000 variables took seconds. These helpers append members without that scan.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"

namespace base {

// Appends a member whose key the caller knows to be new in `object` (an object or null).
void append_member(Json& object, std::string key, Json value);

// Containers nested deeper than this make the text malformed: copying or printing a value
// recurses once per level, and a small file nested 30,000 deep would overflow the stack.
constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text into ordered values; a repeated key keeps its first place and its last
// value, as a JSON reader usually does. Throws nlohmann's parse_error on malformed text,
// nesting beyond kMaxJsonDepth and numbers beyond a double's range included, and nothing
// else from the text. A large object is read in parts on several threads, by the same rule:
// a text is accepted exactly when reading it whole accepts it, and gives the same value.
Json parse_json(std::string_view text);

// When a text is read in parts, and how large a part is. The defaults suit a session file of
// hundreds of MB; tests and the fuzzer pass small sizes so that small texts take that path.
struct JsonParts {
  std::size_t from = std::size_t{8} << 20;   // objects of this many bytes or more
  std::size_t bytes = std::size_t{2} << 20;  // a part holds members up to about this size
  std::size_t threads = 8;                   // at most, this one included
};
Json parse_json(std::string_view text, const JsonParts& parts);

// Parses the text whole on this thread: the reference the reading in parts agrees with.
Json parse_json_whole(std::string_view text);

// Finds the members of one object by key in constant time, for a pass that looks up many
// keys. Members added through it keep it whole; nothing else may change the object while
// the index is in use.
class ObjectIndex {
 public:
  // `object` is an object or null (which becomes an empty object).
  explicit ObjectIndex(Json& object);
  // The value of `key`, or nullptr when the object has no such member.
  Json* find(const std::string& key);
  bool contains(const std::string& key) { return find(key) != nullptr; }
  // Adds a member whose key the object does not have yet and returns its value.
  Json& add(const std::string& key, Json value);

 private:
  // Open addressing over member positions: the index holds no copy of a key.
  std::size_t slot_of(std::string_view key) const;
  void insert_position(std::size_t position);

  Json& object_;
  std::vector<std::size_t> slots_;  // member position + 1; 0 marks a free slot
  std::size_t used_ = 0;
};

}  // namespace base
