// Session labels from headers and unique history row texts.
#include <array>
#include <utility>

#include "sessions/session_rules.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace sessions {

// The header is trimmed and lowercased before matching, so "  Solve: x" gives "Solve", and a
// header with no match gives "Session".
std::string label_for_header(std::string_view header) {
  // The first prefix that matches wins, so the two long GenAI prefixes come before "genai:".
  static const std::array<std::pair<const char*, const char*>, 5> kPrefixes = {{
      {"genai: generating", "Generate"},
      {"genai: requesting feedback", "Ask"},
      {"solve:", "Solve"},
      {"export model", "Export"},
      {"genai:", "GenAI"},
  }};
  std::string key = base::lower(base::strip(header));
  for (const auto& [prefix, label] : kPrefixes)
    if (base::starts_with(key, prefix)) return label;
  return "Session";
}

// The row text is "timestamp • label", with " (2)", " (3)" and so on appended until taken rejects
// one. Two Solve sessions in the same second give "… • Solve" and "… • Solve (2)".
std::string unique_row_text(const std::string& timestamp, const std::string& label,
                            const std::function<bool(const std::string&)>& taken) {
  std::string base_text = timestamp + " \u2022 " + label;
  if (!taken(base_text)) return base_text;
  // The counter starts at 2, and the loop ends only when taken returns false for a candidate.
  for (long counter = 2;; ++counter) {
    std::string candidate = base_text + " (" + std::to_string(counter) + ")";
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace sessions

std::string SessionsPart::_label_for_output_session(const std::string& header) const {
  return sessions::label_for_header(header);
}

std::string SessionsPart::_make_output_session_display(
    const std::string& timestamp, const std::string& label,
    const std::optional<std::string>& exclude_session_id) const {
  // A candidate is taken only when another record's display holds exactly that text. Records with
  // no display entry, non-string rows and the excluded session are skipped, so a session's own row
  // can be recomputed without clashing with itself.
  return sessions::unique_row_text(timestamp, label, [&](const std::string& candidate) {
    for (const auto& session : _output_history().records()) {
      if (!session->display.present() || (exclude_session_id && session->id == *exclude_session_id))
        continue;
      const Json& row = session->display.value();
      if (row.is_string() && row.get_ref<const std::string&>() == candidate) return true;
    }
    return false;
  });
}
