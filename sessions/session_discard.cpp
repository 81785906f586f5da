// Taking back an output session that an operation opened and then started nothing in.
#include <algorithm>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

// The given current and viewing ids are restored only if they are still listed after the removal;
// otherwise each is cleared.
void SessionsPart::_discard_output_session(const std::string& session_id,
                                           const std::optional<std::string>& current,
                                           const std::optional<std::string>& viewing) {
  auto& ids = _output_session_ids();
  const auto at = std::find(ids.begin(), ids.end(), session_id);
  // An id that is not listed makes this a no-op, so discarding the same session twice does nothing
  // more.
  if (at == ids.end()) return;
  // The position is taken before the erase and deleted from the listbox as the matching row.
  const auto index = static_cast<int>(at - ids.begin());
  ids.erase(at);
  _output_history().erase(session_id);
  const auto listed = [&](const std::optional<std::string>& id) {
    return id && std::find(ids.begin(), ids.end(), *id) != ids.end() ? id : std::nullopt;
  };
  _current_output_session_id = listed(current);
  _viewing_output_session_id = listed(viewing);
  // The listbox steps run inside carry_on, apart from the panel update below.
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    if (!request_listbox.exists()) return;
    request_listbox.call({"delete", index});
    request_listbox.call({"selection", "clear", 0, "end"});
    if (!_viewing_output_session_id) return;
    // The position is searched after the erase, so it matches the listbox after its delete;
    // listed() ensures the id is present.
    const auto row = std::find(ids.begin(), ids.end(), *_viewing_output_session_id) - ids.begin();
    request_listbox.call({"selection", "set", static_cast<int>(row)});
    request_listbox.call({"activate", static_cast<int>(row)});
  });
  if (_viewing_output_session_id) {
    _show_output_session(*_viewing_output_session_id);
    return;
  }
  // With no session left to view, the panel is emptied by replacing its text with "".
  if (output_text.exists()) _write_output_panel("", true);
  // No shown session rewrites the file now: the history without the entry is stored here.
  _schedule_session_save();
}
