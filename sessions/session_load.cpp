// Restoring the window from the session file at start-up.
#include <sched.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <unordered_map>

#include "base/carry_on.hpp"
#include "base/json.hpp"
#include "base/json_scan.hpp"
#include "base/json_split.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/text_file.hpp"
#include "editors/file_binding.hpp"
#include "editors/file_text.hpp"
#include "sessions/background_session_load.hpp"
#include "sessions/session_file_tail.hpp"
#include "sessions/session_rules.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

const Json* member(const Json& state, const char* key) {
  auto it = state.find(key);
  return it == state.end() ? nullptr : &*it;
}

// A table member: an empty table when missing or empty-valued, else the object itself,
// moved out of the parsed state (which is not read for it again).
Json table_member(Json& state, const char* key) {
  auto it = state.find(key);
  if (it == state.end() || !base::truthy(*it)) return Json::object();
  if (!it->is_object()) throw base::ValueError(std::string("'") + key + "' is not a mapping");
  return std::move(*it);
}

std::string as_text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : base::str(value);
}

// A snapshot field: a text unchanged (moved out of the parsed state), an empty value as "",
// anything else in its text form.
std::string snapshot_field(Json& value) {
  if (value.is_string()) return std::move(value.get_ref<std::string&>());
  return base::truthy(value) ? base::str(value) : std::string();
}

// A snapshot record as the writer leaves it: an object of at most "model_text" and
// "data_text", each a text, in that order.
bool is_written_record(const Json& entry) {
  if (!entry.is_object() || entry.size() > 2) return false;
  const char* next = "model_text";  // the fields, in the writer's order
  for (const auto& [field, value] : entry.items()) {
    if (!value.is_string() || (field != next && field != "data_text")) return false;
    next = "data_text";
    if (field == "data_text") next = "";
  }
  return true;
}

// What the session file gives the window's history.
struct RestoredTables {
  sessions::OutputHistory history;
  std::vector<std::string> ids;
  std::optional<std::string> current, viewing;
};

// The session file as one scan leaves it: the members of the tables listed member by member
// (their values still text), every other member parsed.
struct ScannedFile {
  sessions::FileBytes bytes;
  Json state = Json::object();
  std::unordered_map<std::string, std::vector<base::ScannedMember>> tables;
};

bool is_table_key(std::string_view written) {
  for (const char* key :
       {"\"output_sessions\"", "\"output_session_display\"", "\"output_session_label\"",
        "\"output_session_timestamp\"", "\"output_session_artifacts\""})
    if (written == key) return true;
  return false;
}

// Checks the whole text as the JSON reader does (throwing its parse_error); nothing when the
// text holds something other than an object.
std::optional<ScannedFile> scan_file(sessions::FileBytes bytes) {
  std::optional<base::ScannedObject> top = base::scan_json(*bytes, is_table_key);
  if (!top) return std::nullopt;
  ScannedFile file;
  file.bytes = std::move(bytes);
  base::ObjectIndex state(file.state);
  for (std::size_t m = 0; m < top->members.size(); ++m) {
    const base::ScannedMember& member = top->members[m];
    std::string key = base::decode_json_string(member.key);
    // A repeated member keeps its first place and takes its last value.
    if (top->opened[m]) {
      file.tables[key] = std::move(*top->opened[m]);
      if (!state.contains(key)) state.add(key, Json());
    } else {
      file.tables.erase(key);
      Json value = base::parse_json_whole(member.value);
      if (Json* seen = state.find(key))
        *seen = std::move(value);
      else
        state.add(key, std::move(value));
    }
  }
  return file;
}

// The members of a listed table by the reader's rule: a repeated key keeps its first place
// and takes its last value. Each key decoded, with the member that gives its value.
std::vector<std::pair<std::string, const base::ScannedMember*>> unique_members(
    const std::vector<base::ScannedMember>& members) {
  std::vector<std::pair<std::string, const base::ScannedMember*>> out;
  out.reserve(members.size());  // never reallocated: the index points into the keys
  std::unordered_map<std::string_view, std::size_t> at;
  at.reserve(members.size());
  for (const base::ScannedMember& member : members) {
    out.emplace_back(base::decode_json_string(member.key), &member);
    auto [found, fresh] = at.try_emplace(out.back().first, out.size() - 1);
    if (!fresh) {
      out[found->second].second = &member;
      out.pop_back();
    }
  }
  return out;
}

Json decoded_value(const base::ScannedMember& member) {
  return member.value.front() == '"' ? Json(base::decode_json_string(member.value))
                                     : base::parse_json_whole(member.value);
}

// A kept entry's text: from its key to the end of its value.
std::string_view member_text(const base::ScannedMember& member) {
  return std::string_view(member.key.data(),
                          member.value.data() + member.value.size() - member.key.data());
}

// A snapshot record as the writer leaves it, read from its text: the value of a kept entry.
bool is_written_record_text(std::string_view text) {
  if (text == "{}") return true;
  std::optional<std::vector<base::MemberText>> fields = base::split_object_members(text);
  if (!fields || fields->empty() || fields->size() > 2) return false;
  const char* next = "\"model_text\"";
  for (const base::MemberText& field : *fields) {
    if (field.value.front() != '"' || (field.key != next && field.key != "\"data_text\""))
      return false;
    next = field.key == "\"data_text\"" ? "" : "\"data_text\"";
  }
  return true;
}

// A snapshot record of another shape, rebuilt as the writer leaves one; nothing for an entry
// that is not an object.
std::optional<Json> rebuilt_record(Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  if (is_written_record(entry)) return std::move(entry);
  Json record = Json::object();
  for (const char* field : {"model_text", "data_text"})
    if (auto it = entry.find(field); it != entry.end())
      base::append_member(record, field, snapshot_field(*it));
  return record;
}

RestoredTables restore_tables(ScannedFile& file) {
  using sessions::HistoryTable;
  Json& state = file.state;
  RestoredTables t;
  sessions::OutputHistory& history = t.history;
  auto listed = [&](const char* key) -> const std::vector<base::ScannedMember>* {
    auto it = file.tables.find(key);
    return it == file.tables.end() ? nullptr : &it->second;
  };

  if (listed("output_sessions") || listed("output_session_artifacts"))
    history.set_file(file.bytes);  // kept entries point into it
  if (const auto* members = listed("output_sessions")) {
    auto unique = unique_members(*members);
    history.reserve(unique.size());
    for (auto& [key, member] : unique) {
      if (member->canonical && member->value.front() == '"')
        history.add_kept(key, HistoryTable::output, member_text(*member),
                         member->value.data() - member->key.data());
      else
        history.set(key, HistoryTable::output, decoded_value(*member));
    }
  } else {
    Json table = table_member(state, "output_sessions");
    for (auto& [key, value] : table.items())
      history.set(key, HistoryTable::output, std::move(value));
  }
  if (auto it = state.find("output_session_ids"); it != state.end() && base::truthy(*it)) {
    if (!it->is_array()) throw base::ValueError("'output_session_ids' is not a list");
    t.ids.reserve(it->size());
    for (Json& id : *it) {
      if (!id.is_string()) throw base::ValueError("a session id is not text");
      t.ids.push_back(std::move(id.get_ref<std::string&>()));
    }
  }
  // Row texts, labels and timestamps must be texts: an entry of another kind is dropped, so
  // the rules for a missing entry rebuild it.
  auto text_table = [&](HistoryTable table) {
    const char* key = sessions::history_table_name(table);
    if (const auto* members = listed(key)) {
      for (auto& [id, member] : unique_members(*members))
        if (Json value = decoded_value(*member); value.is_string())
          history.set(id, table, std::move(value));
    } else {
      Json entries = table_member(state, key);
      for (auto& [id, value] : entries.items())
        if (value.is_string()) history.set(id, table, std::move(value));
    }
  };
  text_table(HistoryTable::display);
  text_table(HistoryTable::label);
  text_table(HistoryTable::timestamp);

  if (const auto* members = listed("output_session_artifacts")) {
    for (auto& [key, member] : unique_members(*members)) {
      if (member->canonical && is_written_record_text(member->value)) {
        history.add_kept(key, HistoryTable::artifacts, member_text(*member),
                         member->value.data() - member->key.data());
      } else {
        Json entry = decoded_value(*member);
        if (std::optional<Json> record = rebuilt_record(entry))
          history.set(key, HistoryTable::artifacts, std::move(*record));
      }
    }
  } else if (auto found = state.find("output_session_artifacts");
             found != state.end() && base::truthy(*found)) {
    if (!found->is_object()) throw base::ValueError("'output_session_artifacts' is not a mapping");
    for (auto& [sid, entry] : found->items())
      if (std::optional<Json> record = rebuilt_record(entry))
        history.set(sid, HistoryTable::artifacts, std::move(*record));
  }

  if (const Json* value = member(state, "current_output_session_id"); value && base::truthy(*value))
    t.current = as_text(*value);
  if (const Json* value = member(state, "viewing_output_session_id"); value && base::truthy(*value))
    t.viewing = as_text(*value);

  // Timestamps and labels the file lacks are rebuilt from the row texts.
  const std::string separator = " \u2022 ";
  for (const std::string& sid : t.ids) {
    const Json* shown = history.value(sid, HistoryTable::display);
    const std::string& row = shown ? shown->get_ref<const std::string&>() : sid;
    size_t cut = row.find(separator);
    const Json* stamp = history.value(sid, HistoryTable::timestamp);
    if (!stamp)
      stamp = &history.set(sid, HistoryTable::timestamp,
                           cut != std::string::npos ? row.substr(0, cut) : row);
    if (!history.value(sid, HistoryTable::label)) {
      const std::string& stamp_text = stamp->get_ref<const std::string&>();
      std::string label = row;
      if (!stamp_text.empty() && row.size() > stamp_text.size() &&
          row.compare(0, stamp_text.size(), stamp_text) == 0 &&
          row.compare(stamp_text.size(), separator.size(), separator) == 0)
        label = row.substr(stamp_text.size() + separator.size());
      else if (cut != std::string::npos)
        label = row.substr(cut + separator.size());
      history.set(sid, HistoryTable::label, std::move(label));
    }
  }
  return t;
}

// Binds the editors to the files the session state names ("model_file", "data_file"), each
// read whole, and titles their tabs; only for the editors asked for. The editors are bound
// only to regular files, so a FIFO named in the file cannot hang us; a file that cannot be
// read leaves its editor unbound.
void bind_named_files(VUZOVU& w, const Json& state, bool model, bool data) {
  auto bind_file = [&](const char* key, const editors::EditorKind& kind) {
    std::optional<std::string>& file = kind.file(w);
    const Json* value = member(state, key);
    if (value && base::truthy(*value)) {
      try {
        if (!value->is_string() || !kind.widget(w).exists())
          throw base::ValueError("no file to read");
        const std::string path = as_text(*value);
        const std::optional<base::FileStatus> status = base::file_status(path);
        std::string content = base::read_text_file(path);
        editors::bind_editor_file(w, kind, path, content, content, status);
        return;
      } catch (const std::exception& failure) {
        base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
        file.reset();
      }
    }
    if (w.editor_notebook.exists())
      base::carry_on(base::log::WINDOW_CHANNEL, [&] { editors::title_tab(w, kind); });
  };
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    if (model) bind_file("model_file", editors::MODEL_EDITOR);
    if (data) bind_file("data_file", editors::DATA_EDITOR);
  });
}

void log_failure(const std::string& message, const std::exception& e) {
  base::log::get("velda.velda_ide_bootstrap")
      .error(message + "\n" + base::trace_text(e, {"_load_session"}));
}

}  // namespace

namespace sessions {

// A session file read, scanned and restored (plain C++, on any thread), or the failure that
// stopped it, with the step it failed at.
struct LoadedSessionFile {
  std::optional<ScannedFile> file;
  RestoredTables restored;
  std::exception_ptr read_failure, restore_failure;
};

}  // namespace sessions

namespace {

void read_session_file(const std::string& path, sessions::LoadedSessionFile& loaded) {
  try {
    auto bytes = std::make_shared<const std::string>(
        base::read_utf8_file(path, sessions::kMaxSessionFileBytes));
    if (bytes->rfind("\xEF\xBB\xBF", 0) == 0)
      throw base::ValueError("Unexpected UTF-8 BOM (decode using utf-8-sig)");
    loaded.file = scan_file(std::move(bytes));
  } catch (...) {
    loaded.read_failure = std::current_exception();  // reported on the window's thread
    return;
  }
  // Parse, then commit: the tables are built apart and take the window's place only when the
  // whole state could be read, so a failure part-way restores nothing.
  try {
    if (!loaded.file) throw base::ValueError("the session state is not a mapping");
    loaded.restored = restore_tables(*loaded.file);
  } catch (...) {
    loaded.restore_failure = std::current_exception();  // reported on the window's thread
  }
}

// Whether this process may run on one CPU only, where a loading thread would take the first
// frame's time.
bool single_cpu() {
  cpu_set_t cpus;
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1;
}

// How long a loading thread waits for the window to be mapped before it starts anyway (a
// window kept hidden).
constexpr int kLoadStartLatestMs = 1000;

}  // namespace

sessions::OutputHistory& SessionsPart::_output_history() {
  _complete_session_load();
  return _output_history_store;
}

const sessions::OutputHistory& SessionsPart::_output_history() const {
  // Completing the load changes what the window shows, not what it holds for its readers.
  const_cast<SessionsPart*>(this)->_complete_session_load();
  return _output_history_store;
}

sessions::SessionIds& SessionsPart::_output_session_ids() {
  _complete_session_load();
  return _output_session_ids_store;
}

const sessions::SessionIds& SessionsPart::_output_session_ids() const {
  const_cast<SessionsPart*>(this)->_complete_session_load();
  return _output_session_ids_store;
}

void SessionsPart::_complete_session_load() {
  if (!_background_session_load) return;
  // Taken first: the apply below, and whatever it runs, find no load left to complete.
  std::shared_ptr<sessions::BackgroundSessionLoad> load = std::move(_background_session_load);
  _background_session_load.reset();
  load->finish();
  _apply_session_file(load->result(), true);
}

void SessionsPart::_load_session() {
  _complete_session_load();
  _flush_session_save();
  const std::string path = _session_file_path();
  base::remove_stale_temporaries(path);  // left by a killed or failed write
  if (!base::exists(path)) return;
  std::error_code size_unknown;
  const std::uintmax_t size = std::filesystem::file_size(path, size_unknown);
  if (size_unknown || size < _background_session_load_bytes) {
    sessions::LoadedSessionFile loaded;
    read_session_file(path, loaded);
    _apply_session_file(loaded, false);
    return;
  }

  // A long history: read off the window's thread and applied when it arrives. The files it
  // names for the editors are read and bound now, as for a short one, so that what the user
  // does before the arrival (a key typed, Exit) already finds them bound.
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    const std::string tail = sessions::read_file_tail(path);
    Json named = Json::object();
    for (const char* key : {"model_file", "data_file"})
      if (std::optional<Json> value = sessions::member_in_tail(tail, key))
        named[key] = std::move(*value);
    bind_named_files(window(), named, true, true);
  });
  auto loaded = std::make_shared<sessions::LoadedSessionFile>();
  const bool held = _background_session_load_held;
  auto load = std::make_shared<sessions::BackgroundSessionLoad>(
      [path, loaded, held](sessions::BackgroundSessionLoad& self) {
        read_session_file(path, *loaded);
        if (held) self.hold_until_needed();
      },
      loaded);
  _background_session_load = load;
  std::weak_ptr<sessions::BackgroundSessionLoad> weak = load;
  // Runs on the Tk thread; the load gone means the window went or took it already.
  auto arrived = [this, weak] {
    if (std::shared_ptr<sessions::BackgroundSessionLoad> current = weak.lock();
        current && current == _background_session_load)
      _complete_session_load();
  };
  if (!_background_session_load_after_map.value_or(single_cpu())) {
    load->start(arrived);
    return;
  }
  // On one CPU the thread would halve the first frame's share: it starts once the window is
  // mapped (or after a while, for a window kept hidden).
  auto start = [weak, arrived] {
    if (std::shared_ptr<sessions::BackgroundSessionLoad> current = weak.lock())
      current->start(arrived);
  };
  tk_->bind(
      ".", "<Map>",
      [start](const std::vector<std::string>& a) {
        if (a.at(0) == ".") start();
        return std::string();
      },
      {"%W"}, true);
  tk_->after(kLoadStartLatestMs, start);
}

void SessionsPart::_apply_session_file(sessions::LoadedSessionFile& loaded, bool deferred) {
  auto report = [this](const char* message, const std::exception_ptr& failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      log_failure(message, e);
    }
    _session_file_unreadable = true;
    _move_damaged_session_file();
  };
  if (loaded.read_failure) return report("Failed to read .velda_session", loaded.read_failure);
  if (loaded.restore_failure)
    return report("Failed to restore session state from .velda_session", loaded.restore_failure);
  RestoredTables& restored = loaded.restored;
  Json& state = loaded.file->state;
  _output_history_store = std::move(restored.history);
  _output_session_ids_store = std::move(restored.ids);
  if (restored.current) _current_output_session_id = std::move(restored.current);
  if (restored.viewing) _viewing_output_session_id = std::move(restored.viewing);
  const std::vector<std::string>& ids = _output_session_ids_store;

  if (request_listbox.exists()) {
    try {
      request_listbox.call({"delete", 0, "end"});
      // All rows in one insert.
      std::vector<tk::Obj> insert = {"insert", "end"};
      insert.reserve(ids.size() + 2);
      for (const std::string& sid : ids) {
        const Json* shown = _output_history_store.value(sid, sessions::HistoryTable::display);
        insert.emplace_back(shown ? as_text(*shown) : sid);
      }
      request_listbox.call(insert);
      const auto& viewing = _viewing_output_session_id;
      auto found =
          viewing && !viewing->empty() ? std::find(ids.begin(), ids.end(), *viewing) : ids.end();
      if (found != ids.end() || !ids.empty()) {
        long row = found != ids.end() ? found - ids.begin() : 0;
        request_listbox.call({"selection", "clear", 0, "end"});
        request_listbox.call({"selection", "set", row});
        request_listbox.call({"activate", row});
      }
    } catch (const std::exception& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
  }

  if (output_text.exists()) {
    try {
      std::optional<std::string> show;
      if (_viewing_output_session_id && !_viewing_output_session_id->empty())
        show = _viewing_output_session_id;
      else if (!ids.empty())
        show = ids.front();
      if (show) {
        // Read only: the entry stays as it was read.
        const Json* stored = _output_history_store.value(*show, sessions::HistoryTable::output);
        std::string content = stored ? as_text(*stored) : "";
        if (!_current_output_session_id || _current_output_session_id->empty())
          _current_output_session_id = show;
        _viewing_output_session_id = show;
        _write_output_panel(content, true);
      }
    } catch (const std::exception& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
  }

  // An editor the user has typed in or opened a file into while the history was loading keeps
  // its text and its file.
  auto kept_by_user = [&](const tk::Widget& editor, const std::optional<std::string>& file) {
    if (!deferred) return false;
    if (file) return true;
    try {
      return editor.exists() && editor.call({"edit", "modified"}) != "0";
    } catch (const tk::TclError&) {
      return true;  // an editor that cannot say is left as it is
    }
  };
  const bool keep_model = kept_by_user(window().model_text, window().model_file);
  const bool keep_data = kept_by_user(window().data_text, window().data_file);

  bind_named_files(window(), state, !keep_model, !keep_data);
}
