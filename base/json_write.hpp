#pragma once
// Writes JSON text exactly as nlohmann's dump(indent, ' ', false, error_handler_t::replace)
// does, byte for byte, several times faster on long texts: a run of bytes that need no escape
// is copied at once instead of being decoded character by character. A session file of
// 200 MB is mostly such runs.
#include <string>

#include "base/text.hpp"

namespace base {

// Appends `value` as it would stand `level` levels deep in a document dumped with `indent`
// spaces per level (-1: compact, on one line).
void append_json(std::string& out, const Json& value, int indent, int level = 0);

// The text of `value`: value.dump(indent, ' ', false, Json::error_handler_t::replace).
std::string dump_json(const Json& value, int indent = -1);

}  // namespace base
