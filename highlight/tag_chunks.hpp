#pragma once
// Adds a tag over many ranges with few calls: the indices (start and end alternating) go to
// `tag add` in chunks of at most TAG_ADD_CHUNK indices, always whole pairs, so that one call
// never carries an unbounded argument list.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace highlight {

inline constexpr size_t TAG_ADD_CHUNK = 2000;
static_assert(TAG_ADD_CHUNK % 2 == 0, "a chunk holds whole start and end pairs");

// Calls `tag_add(tag, first, count)` once per chunk of `indices`, in order; nothing for an
// empty list.
template <class Index, class TagAdd>
void add_tag_in_chunks(const std::string& tag, const std::vector<Index>& indices,
                       const TagAdd& tag_add) {
  for (size_t at = 0; at < indices.size(); at += TAG_ADD_CHUNK)
    tag_add(tag, indices.data() + at, std::min(TAG_ADD_CHUNK, indices.size() - at));
}

}  // namespace highlight
