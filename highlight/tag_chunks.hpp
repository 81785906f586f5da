#pragma once
// Adds a tag over many ranges with few calls: the indices (start and end alternating) go to
// `tag add` in chunks of at most TAG_ADD_CHUNK indices, always whole pairs, so that one call
// never carries an unbounded argument list.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tk/obj.hpp"

namespace highlight {

inline constexpr size_t TAG_ADD_CHUNK = 2000;

// Receives one `tag add` call: the tag and the indices [first, first + count).
using TagAddCall = std::function<void(const std::string& tag, const tk::Obj* first, size_t count)>;

// Calls `tag_add` once per chunk of `indices`, in order; nothing for an empty list.
void add_tag_in_chunks(const std::string& tag, const std::vector<tk::Obj>& indices,
                       const TagAddCall& tag_add);

}  // namespace highlight
