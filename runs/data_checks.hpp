#pragma once
// The checks a solve makes before it starts, and the test of a solve's success. Pure text
// rules, usable without a window.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/text.hpp"

namespace runs {

// Names the model declares as int, float, boolean or set with their value left to the data
// file ("= ..."), scalar or indexed; each name once.
std::set<std::string> collect_data_names(const std::string& model_text);

// The names of `names` that the data text never defines: the name as a whole word, then
// optional white space and "=" or "[". Comments count as text.
std::vector<std::string> missing_data_names(const std::set<std::string>& names,
                                            const std::string& data_text);

// The message of the first failure of the core's data lexer and parser on `data_text`, or
// nothing when it parses. Safe on any thread.
std::optional<std::string> data_parse_failure(const std::string& data_text);

// Whether a solve result counts as a success: a mapping with a non-empty "solution", or
// whose "status" in lower case is one of the success words.
bool solve_succeeded(const base::Json& result);

}  // namespace runs
