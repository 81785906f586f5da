// "Change label": stores a history entry's new label and rewrites its row in place.
#include <algorithm>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// Separator between timestamp and label in a row text; the prefix test below uses it to recover a
// label from a row such as "12:00 • Solve".
constexpr const char* kBullet = " \u2022 ";
// Checked with base::length; the prompt and the refusal message both state 50, so they must change
// with it.
constexpr size_t kMaxLabelLength = 50;

}  // namespace

void SessionsPart::_rename_selected_request() {
  const std::optional<std::string> session_id = _get_selected_request_session_id();
  // Nothing selected, or an empty id, leaves everything unchanged.
  if (!session_id || session_id->empty()) return;
  const std::string& sid = *session_id;

  using sessions::HistoryTable;
  // An entry that is missing or is not text counts as absent, so the fallbacks below apply.
  auto text_entry = [&](HistoryTable table) -> std::optional<std::string> {
    const Json* value = _output_history().value(sid, table);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  };
  const std::string timestamp = text_entry(HistoryTable::timestamp).value_or(sid);
  std::string initial = text_entry(HistoryTable::label).value_or("");
  // With no stored label, one is taken from the row: timestamp "12:00" and row "12:00 • Solve"
  // offer "Solve"; a row of another shape is offered whole, and an empty row offers "Session".
  if (initial.empty()) {
    const std::string row = text_entry(HistoryTable::display).value_or("");
    const std::string prefix = timestamp + kBullet;
    if (base::starts_with(row, prefix))
      initial = row.substr(prefix.size());
    else
      initial = row.empty() ? "Session" : row;
  }

  const std::optional<std::string> answer =
      _ask_short_text("Change label", "Enter a short label (max 50 characters):", initial);
  if (!answer) return;
  // Stripped before the checks, so an answer of only spaces is refused as empty.
  const std::string new_label = base::strip(*answer);
  auto refuse = [&](const char* message) {
    shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "Change label", "-message", message, "-icon",
                            "error", "-type", "ok"});
  };
  if (new_label.empty()) return refuse("The session label cannot be empty.");
  if (base::length(new_label) > kMaxLabelLength)
    return refuse("The session label cannot exceed 50 characters.");

  // The label and the row text are stored together, so the two never disagree.
  const std::string row = _make_output_session_display(timestamp, new_label, sid);
  _output_history().set(sid, HistoryTable::label, new_label);
  _output_history().set(sid, HistoryTable::display, row);

  // A row's listbox index is the id's position in the ids list.
  auto pos = std::find(_output_session_ids().begin(), _output_session_ids().end(), sid);
  if (pos == _output_session_ids().end()) return;
  const int index = static_cast<int>(pos - _output_session_ids().begin());
  // The row is deleted and reinserted at the same index, then selected and activated again, so the
  // selection stays on the renamed entry.
  if (!request_listbox.empty()) {
    try {
      request_listbox.call({"delete", index});
      request_listbox.call({"insert", index, row});
      request_listbox.call({"selection", "clear", 0, "end"});
      request_listbox.call({"selection", "set", index});
      request_listbox.call({"activate", index});
    } catch (const base::Error& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
  }
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { _save_session(); });
}
