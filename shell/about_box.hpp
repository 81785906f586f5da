#pragma once
// The text of the About box.
#include <optional>
#include <string>

namespace shell {

// Three lines: "Corvane " and the version; what Corvane is; "©", the year and the rights
// holder. Without a version or a year, both fall back: "unknown" and an empty year.
std::string about_text(const std::optional<std::string>& version,
                       const std::optional<std::string>& year, const std::string& rights_holder);

}  // namespace shell
