// Restoring the window from the session file at start-up.
#include <algorithm>

#include "base/carry_on.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/text_file.hpp"
#include "editors/file_text.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// The session file holds the whole history, far more than one model: its own, higher limit.
constexpr std::size_t kMaxSessionFileBytes = std::size_t{1} << 30;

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

// A table whose values must be texts (row texts, labels, timestamps): an entry of another
// kind is dropped, so the rules for a missing entry rebuild it. One pass, and none at all
// when every value is a text.
void drop_non_text(Json& table) {
  bool clean = true;
  for (const auto& [key, value] : table.items())
    if (!value.is_string()) clean = false;
  if (clean) return;
  Json kept = Json::object();
  for (auto& [key, value] : table.items())
    if (value.is_string()) base::append_member(kept, key, std::move(value));
  table = std::move(kept);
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

// What the session file gives the window's tables.
struct RestoredTables {
  Json sessions, display, label, timestamp, artifacts;
  std::vector<std::string> ids;
  std::optional<std::string> current, viewing;
};

RestoredTables restore_tables(Json& state) {
  if (!state.is_object()) throw base::ValueError("the session state is not a mapping");
  RestoredTables t;
  t.sessions = table_member(state, "output_sessions");
  if (auto it = state.find("output_session_ids"); it != state.end() && base::truthy(*it)) {
    if (!it->is_array()) throw base::ValueError("'output_session_ids' is not a list");
    t.ids.reserve(it->size());
    for (Json& id : *it) {
      if (!id.is_string()) throw base::ValueError("a session id is not text");
      t.ids.push_back(std::move(id.get_ref<std::string&>()));
    }
  }
  t.display = table_member(state, "output_session_display");
  t.label = table_member(state, "output_session_label");
  t.timestamp = table_member(state, "output_session_timestamp");
  for (Json* table : {&t.display, &t.label, &t.timestamp}) drop_non_text(*table);

  t.artifacts = Json::object();
  if (auto found = state.find("output_session_artifacts");
      found != state.end() && base::truthy(*found)) {
    if (!found->is_object()) throw base::ValueError("'output_session_artifacts' is not a mapping");
    // As the writer leaves it (records of texts only), the table is taken whole. Otherwise the
    // parsed object has each key once, so the records are appended without a search; their
    // texts are moved out of the parsed state, which is not read for them again.
    if (std::all_of(found->begin(), found->end(), is_written_record)) {
      t.artifacts = std::move(*found);
    } else {
      t.artifacts.get_ref<Json::object_t&>().reserve(found->size());
      for (auto& [sid, entry] : found->items()) {
        if (!entry.is_object()) continue;
        Json record = Json::object();
        for (const char* field : {"model_text", "data_text"})
          if (auto it = entry.find(field); it != entry.end())
            base::append_member(record, field, snapshot_field(*it));
        base::append_member(t.artifacts, sid, std::move(record));
      }
    }
  }

  if (const Json* value = member(state, "current_output_session_id"); value && base::truthy(*value))
    t.current = as_text(*value);
  if (const Json* value = member(state, "viewing_output_session_id"); value && base::truthy(*value))
    t.viewing = as_text(*value);

  // Timestamps and labels the file lacks are rebuilt from the row texts.
  // The tables are indexed once, so each id costs the same however long the history is.
  const std::string separator = " \u2022 ";
  base::ObjectIndex shown_rows(t.display);
  base::ObjectIndex stamps(t.timestamp);
  base::ObjectIndex labels(t.label);
  for (const std::string& sid : t.ids) {
    const Json* shown = shown_rows.find(sid);
    const std::string& row = shown ? shown->get_ref<const std::string&>() : sid;
    size_t cut = row.find(separator);
    const Json* stamp = stamps.find(sid);
    if (!stamp) stamp = &stamps.add(sid, cut != std::string::npos ? row.substr(0, cut) : row);
    if (!labels.contains(sid)) {
      const std::string& stamp_text = stamp->get_ref<const std::string&>();
      std::string label = row;
      if (!stamp_text.empty() && row.size() > stamp_text.size() &&
          row.compare(0, stamp_text.size(), stamp_text) == 0 &&
          row.compare(stamp_text.size(), separator.size(), separator) == 0)
        label = row.substr(stamp_text.size() + separator.size());
      else if (cut != std::string::npos)
        label = row.substr(cut + separator.size());
      labels.add(sid, label);
    }
  }
  return t;
}

void log_failure(const std::string& message, const std::exception& e) {
  base::log::get("velda.velda_ide_bootstrap")
      .error(message + "\n" + base::trace_text(e, {"_load_session"}));
}

}  // namespace

void VUZOVU::_load_session() {
  _flush_session_save();
  const std::string path = _session_file_path();
  base::remove_stale_temporaries(path);  // left by a killed or failed write
  if (!base::exists(path)) return;
  Json state;
  try {
    std::string text = base::read_utf8_file(path, kMaxSessionFileBytes);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
      throw base::ValueError("Unexpected UTF-8 BOM (decode using utf-8-sig)");
    state = base::parse_json(text);
  } catch (const std::exception& e) {
    log_failure("Failed to read .velda_session", e);
    _session_file_unreadable = true;
    _move_damaged_session_file();
    return;
  }

  // Parse, then commit: the tables are built apart and take the window's place only when the
  // whole state could be read, so a failure part-way restores nothing.
  RestoredTables restored;
  try {
    restored = restore_tables(state);
  } catch (const std::exception& e) {
    log_failure("Failed to restore session state from .velda_session", e);
    _session_file_unreadable = true;
    _move_damaged_session_file();
    return;
  }
  _output_sessions = std::move(restored.sessions);
  _output_session_ids = std::move(restored.ids);
  _output_session_display = std::move(restored.display);
  _output_session_label = std::move(restored.label);
  _output_session_timestamp = std::move(restored.timestamp);
  _output_session_artifacts = std::move(restored.artifacts);
  if (restored.current) _current_output_session_id = std::move(restored.current);
  if (restored.viewing) _viewing_output_session_id = std::move(restored.viewing);

  if (request_listbox.exists()) {
    try {
      request_listbox.call({"delete", 0, "end"});
      // All rows in one insert.
      base::ObjectIndex shown_rows(_output_session_display);
      std::vector<tk::Obj> insert = {"insert", "end"};
      insert.reserve(_output_session_ids.size() + 2);
      for (const std::string& sid : _output_session_ids) {
        const Json* shown = shown_rows.find(sid);
        insert.emplace_back(shown ? as_text(*shown) : sid);
      }
      request_listbox.call(insert);
      const auto& viewing = _viewing_output_session_id;
      auto found = viewing && !viewing->empty()
                       ? std::find(_output_session_ids.begin(), _output_session_ids.end(), *viewing)
                       : _output_session_ids.end();
      if (found != _output_session_ids.end() || !_output_session_ids.empty()) {
        long row = found != _output_session_ids.end() ? found - _output_session_ids.begin() : 0;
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
      else if (!_output_session_ids.empty())
        show = _output_session_ids.front();
      if (show) {
        auto stored = _output_sessions.find(*show);
        std::string content = stored != _output_sessions.end() ? as_text(*stored) : "";
        if (!_current_output_session_id || _current_output_session_id->empty())
          _current_output_session_id = show;
        _viewing_output_session_id = show;
        _write_output_panel(content, true);
      }
    } catch (const std::exception& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
  }

  // The editors are bound only to regular files, so a FIFO named in the file cannot hang us.
  auto bind_file = [&](const char* key, std::optional<std::string>& file,
                       const tk::Widget& editor) {
    const Json* value = member(state, key);
    if (!value || !base::truthy(*value)) return;
    file = as_text(*value);
    try {
      if (!value->is_string() || !editor.exists()) throw base::ValueError("no file to read");
      std::string content = base::read_text_file(*file);
      editors::replace_editor_text(editor, content);
    } catch (const std::exception&) {
      file.reset();
    }
  };
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    bind_file("model_file", model_file, model_text);
    bind_file("data_file", data_file, data_text);
  });

  if (editor_notebook.exists()) {
    auto title = [&](const tk::Widget& page, const char* name,
                     const std::optional<std::string>& file) {
      base::carry_on(base::log::WINDOW_CHANNEL, [&] {
        editor_notebook.call({"tab", page.path(), "-text",
                              file ? std::string(name) + ": " + base::basename(*file) : name});
      });
    };
    title(model_frame, "Model", model_file);
    title(data_frame, "Data", data_file);
  }
}
