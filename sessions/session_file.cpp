// The session file ".velda_session": its place, its text, and the writer.

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/json_write.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "sessions/session_rules.hpp"
#include "sessions/session_writer.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

constexpr const char* kSessionFileName = ".velda_session";
// Appends arriving within this many milliseconds share one rewrite of the file.
constexpr int kSessionSaveDelayMs = 100;
// While a solver child runs, a due rewrite waits for the solve's end (which asks for one) up
// to this long: rewriting a long history takes CPU time and a disk flush from the solver
// (about 20 ms of CPU for 10,000 sessions, several times that under load), and a long solve
// still has its start on disk soon.
constexpr auto kSessionSaveSolveWait = std::chrono::seconds(3);

Json optional_text(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

namespace sessions {

namespace {

std::optional<HistoryTable> history_table_named(std::string_view name) {
  for (std::size_t t = 0; t < kHistoryTables; ++t)
    if (name == history_table_name(static_cast<HistoryTable>(t)))
      return static_cast<HistoryTable>(t);
  return std::nullopt;
}

// The list of ids as dump_json(…, 2) writes an array of texts as a member value at level 1.
void write_ids(const std::vector<std::string>& ids, std::string& pending) {
  if (ids.empty()) {
    pending += "[]";
    return;
  }
  pending += '[';
  for (std::size_t i = 0; i < ids.size(); ++i) {
    pending += i == 0 ? "\n    " : ",\n    ";
    base::append_json(pending, Json(ids[i]), 2, 2);
  }
  pending += "\n  ]";
}

}  // namespace

std::string session_file_text(const Json& state) {
  // Invalid UTF-8 (a child's raw bytes) is written as U+FFFD rather than failing the save.
  return base::dump_json(state, 2);
}

std::string saved_at_text(base::Clock::time_point t) {
  std::string text = base::iso_utc(std::chrono::time_point_cast<std::chrono::microseconds>(t));
  const std::string zero_fraction = ".000000+00:00";
  if (text.size() > zero_fraction.size() &&
      text.compare(text.size() - zero_fraction.size(), zero_fraction.size(), zero_fraction) == 0)
    text.replace(text.size() - zero_fraction.size(), zero_fraction.size(), "+00:00");
  return text;
}

void write_session_state(const SessionState& state,
                         const std::function<void(std::string_view)>& emit) {
  std::string pending = "{";
  bool first = true;
  for (auto it = state.members.begin(); it != state.members.end(); ++it) {
    if (!first) pending += ',';
    first = false;
    pending += "\n  ";
    base::append_json(pending, Json(it.key()), 2, 1);
    pending += ": ";
    if (std::optional<HistoryTable> table = history_table_named(it.key()))
      write_history_table(state.sessions, *table, 1, pending, emit);
    else if (it.key() == "output_session_ids" && it.value().is_null() && state.ids)
      write_ids(*state.ids, pending);
    else
      base::append_json(pending, it.value(), 2, 1);
  }
  pending += first ? "}" : "\n}";
  emit(pending);
}

void write_session_file(const std::string& path, const SessionState& state) {
  try {
    // Written beside the file under a fresh exclusive name, flushed, then renamed over it.
    base::write_file_atomic(path, [&](const std::function<void(std::string_view)>& put) {
      write_session_state(state, put);
    });
  } catch (const std::exception& e) {
    base::log::get("velda.velda_ide_bootstrap")
        .error(std::string("Failed to save .velda_session\n") +
               base::trace_text(e, {"_save_session"}));
  }
}

}  // namespace sessions

std::string SessionsPart::_session_file_path() const {
  return base::join(base::current_dir(), kSessionFileName);
}

sessions::SessionState SessionsPart::_session_snapshot() const {
  using sessions::HistoryTable;
  sessions::SessionState state;
  Json& members = state.members;
  // Room for every member at once: growing the members' vector copies what they hold.
  members.get_ref<Json::object_t&>().reserve(12);
  auto table = [&](HistoryTable t) { members[sessions::history_table_name(t)] = nullptr; };
  table(HistoryTable::output);              // the five tables are written from the records
  members["output_session_ids"] = nullptr;  // written from the shared list
  table(HistoryTable::display);
  table(HistoryTable::label);
  table(HistoryTable::timestamp);
  table(HistoryTable::artifacts);
  members["current_output_session_id"] = optional_text(_current_output_session_id);
  members["viewing_output_session_id"] = optional_text(_viewing_output_session_id);
  members["model_file"] = optional_text(window().model_file);
  members["data_file"] = optional_text(window().data_file);
  members["saved_at"] = sessions::saved_at_text(base::Clock::now());
  state.sessions = _output_history().share_records();
  state.file = _output_history().file();
  state.ids = _output_session_ids().share();
  return state;
}

Json SessionsPart::_session_state() const {
  Json state = _session_snapshot().members;
  state["output_session_ids"] = _output_session_ids().list();
  for (std::size_t t = 0; t < sessions::kHistoryTables; ++t) {
    auto table = static_cast<sessions::HistoryTable>(t);
    state[sessions::history_table_name(table)] = _output_history().table_json(table);
  }
  return state;
}

void SessionsPart::_save_session() {
  if (_session_save_after_id) {
    if (tk_) tk_->after_cancel(*_session_save_after_id);
    _session_save_after_id.reset();
  }
  _session_save_waiting_since.reset();
  // Never a partial history over the file: a load still running completes first.
  _complete_session_load();
  // A rewrite still running on the writer thread finishes first, so it cannot land later.
  if (_session_writer) _session_writer->wait();
  if (!_move_damaged_session_file()) return;
  sessions::write_session_file(_session_file_path(), _session_snapshot());
}

bool SessionsPart::_move_damaged_session_file() {
  // A file that failed to load is kept: no rewrite until it is moved aside.
  if (!_session_file_unreadable) return true;
  const std::string path = _session_file_path();
  std::error_code gone;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, gone))) {
    _session_file_unreadable = false;  // removed meanwhile: nothing left to keep
    return true;
  }
  try {
    std::string aside = base::move_aside(path);
    _session_file_unreadable = false;
    window()._report_file_moved_aside(kSessionFileName, aside);
    return true;
  } catch (const std::exception& e) {
    base::log::get("velda.velda_ide_bootstrap")
        .error(std::string("Failed to move the unreadable .velda_session aside\n") +
               base::trace_text(e, {"_move_damaged_session_file"}));
    return false;
  }
}

void SessionsPart::_schedule_session_save() {
  if (_session_save_after_id && tk_->timer_pending(*_session_save_after_id)) return;
  _session_save_after_id = tk_->after(kSessionSaveDelayMs, [this] {
    _session_save_after_id.reset();
    const base::Clock::time_point now = base::Clock::now();
    if (window()._solver_alive()) {
      if (!_session_save_waiting_since) _session_save_waiting_since = now;
      if (now - *_session_save_waiting_since < kSessionSaveSolveWait) {
        _schedule_session_save();
        return;
      }
    }
    _session_save_waiting_since.reset();
    _complete_session_load();  // never a partial history over the file
    if (!_move_damaged_session_file()) return;
    if (!_session_writer)
      _session_writer = std::make_shared<sessions::SessionWriter>(sessions::write_session_file);
    _session_writer->submit(_session_file_path(), _session_snapshot());
  });
}

void SessionsPart::_flush_session_save() {
  if (_session_save_after_id)
    _save_session();
  else if (_session_writer)
    _session_writer->wait();
}
