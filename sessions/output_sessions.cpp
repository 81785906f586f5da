// Opening output sessions: a unique id, the tables' entries, the history row, the panel.
#include <algorithm>

#include "base/carry_on.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

std::string SessionsPart::_clear_output(const std::string& header) {
  return _begin_new_output_session(header);
}

base::Clock::time_point SessionsPart::_unique_output_session_time(base::Clock::time_point t) const {
  t = std::chrono::time_point_cast<std::chrono::microseconds>(t);
  // Taken when listed or when any table has an entry for it (a stale snapshot, say).
  auto taken = [this](const std::string& id) {
    return _output_history().contains(id) ||
           std::find(_output_session_ids().begin(), _output_session_ids().end(), id) !=
               _output_session_ids().end();
  };
  while (taken(base::format_local(t, "%Y-%m-%d %H:%M:%S.%f"))) t += std::chrono::microseconds(1);
  return t;
}

std::string SessionsPart::_begin_new_output_session(const std::string& header) {
  // One clock reading gives both forms, so the id begins with the display timestamp.
  base::Clock::time_point now = _unique_output_session_time(base::Clock::now());
  std::string timestamp = base::format_local(now, "%Y-%m-%d %H:%M:%S");
  std::string label = _label_for_output_session(header);
  std::string row = _make_output_session_display(timestamp, label);
  std::string id = base::format_local(now, "%Y-%m-%d %H:%M:%S.%f");

  using sessions::HistoryTable;
  _output_history().set(id, HistoryTable::output, header.empty() ? std::string() : header + "\n");
  _output_history().set(id, HistoryTable::display, row);
  _output_history().set(id, HistoryTable::label, label);
  _output_history().set(id, HistoryTable::timestamp, timestamp);
  _output_history().set(id, HistoryTable::artifacts, Json::object());
  _snapshot_output_session_artifacts(id);
  _output_session_ids().insert(_output_session_ids().begin(), id);

  if (request_listbox.exists()) {
    try {
      request_listbox.call({"insert", 0, row});
      request_listbox.call({"selection", "clear", 0, "end"});
      request_listbox.call({"selection", "set", 0});
      request_listbox.call({"activate", 0});
    } catch (const tk::TclError& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
  }
  _current_output_session_id = id;
  _viewing_output_session_id = id;
  _show_output_session(id);
  return id;
}
