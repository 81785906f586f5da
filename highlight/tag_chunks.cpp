/*
 * Passes a tag's alternating start and end indices to a given tag-add call in order, at most
 * TAG_ADD_CHUNK at a time.
 */
#include "highlight/tag_chunks.hpp"

#include <algorithm>

namespace highlight {

static_assert(TAG_ADD_CHUNK % 2 == 0, "a chunk holds whole start and end pairs");

void add_tag_in_chunks(const std::string& tag, const std::vector<tk::Obj>& indices,
                       const TagAddCall& tag_add) {
  // For 4500 indices the calls take 2000, 2000 and 500.
  for (size_t at = 0; at < indices.size(); at += TAG_ADD_CHUNK)
    tag_add(tag, indices.data() + at, std::min(TAG_ADD_CHUNK, indices.size() - at));
}

}  // namespace highlight
