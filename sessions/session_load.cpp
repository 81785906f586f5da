// Restoring the window from the session file at start-up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// Reads a regular file as UTF-8 text. Anything else (a FIFO, a device, a folder) is refused
// before a read could block.
std::string read_regular_utf8(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    throw base::IOError("[Errno " + std::to_string(errno) + "] " + std::strerror(errno) + ": '" +
                        path + "'");
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw base::IOError("Not a regular file: '" + path + "'");
  }
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      ::close(fd);
      throw base::IOError("[Errno " + std::to_string(saved) + "] " + std::strerror(saved) + ": '" +
                          path + "'");
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!base::valid_utf8(out))
    throw base::ValueError("'utf-8' codec can't decode the content of '" + path + "'");
  return out;
}

// Text read the way a text file is: "\r\n" and a lone "\r" become "\n".
std::string universal_newlines(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r') {
      out += s[i];
      continue;
    }
    out += '\n';
    if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
  }
  return out;
}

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

// A snapshot field: a text unchanged, an empty value as "", anything else in its text form.
std::string snapshot_field(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return base::truthy(value) ? base::str(value) : std::string();
}

const std::string& row_text(const Json& value) {
  if (!value.is_string()) throw base::ValueError("a history row text is not text");
  return value.get_ref<const std::string&>();
}

void log_failure(const std::string& message, const std::exception& e) {
  base::log::get("velda.velda_ide_bootstrap")
      .error(message + "\n" + base::trace_text(e, {"_load_session"}));
}

}  // namespace

void VUZOVU::_load_session() {
  _flush_session_save();
  const std::string path = _session_file_path();
  if (!base::exists(path)) return;
  Json state;
  try {
    std::string text = read_regular_utf8(path);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
      throw base::ValueError("Unexpected UTF-8 BOM (decode using utf-8-sig)");
    state = base::parse_json(text);
  } catch (const std::exception& e) {
    log_failure("Failed to read .velda_session", e);
    return;
  }

  try {
    if (!state.is_object()) throw base::ValueError("the session state is not a mapping");
    _output_sessions = table_member(state, "output_sessions");
    std::vector<std::string> ids;
    if (const Json* value = member(state, "output_session_ids"); value && base::truthy(*value)) {
      if (!value->is_array()) throw base::ValueError("'output_session_ids' is not a list");
      for (const Json& id : *value) {
        if (!id.is_string()) throw base::ValueError("a session id is not text");
        ids.push_back(id.get<std::string>());
      }
    }
    _output_session_ids = std::move(ids);
    _output_session_display = table_member(state, "output_session_display");
    _output_session_label = table_member(state, "output_session_label");
    _output_session_timestamp = table_member(state, "output_session_timestamp");

    _output_session_artifacts = Json::object();
    if (const Json* value = member(state, "output_session_artifacts");
        value && base::truthy(*value)) {
      if (!value->is_object())
        throw base::ValueError("'output_session_artifacts' is not a mapping");
      // The parsed object has each key once, so the records are appended without a search.
      for (const auto& [sid, entry] : value->items()) {
        if (!entry.is_object()) continue;
        Json record = Json::object();
        for (const char* field : {"model_text", "data_text"})
          if (auto it = entry.find(field); it != entry.end())
            base::append_member(record, field, snapshot_field(*it));
        base::append_member(_output_session_artifacts, sid, std::move(record));
      }
    }

    if (const Json* value = member(state, "current_output_session_id");
        value && base::truthy(*value))
      _current_output_session_id = as_text(*value);
    if (const Json* value = member(state, "viewing_output_session_id");
        value && base::truthy(*value))
      _viewing_output_session_id = as_text(*value);

    // Timestamps and labels the file lacks are rebuilt from the row texts.
    // The tables are indexed once, so each id costs the same however long the history is.
    const std::string separator = " \u2022 ";
    base::ObjectIndex shown_rows(_output_session_display);
    base::ObjectIndex stamps(_output_session_timestamp);
    base::ObjectIndex labels(_output_session_label);
    for (const std::string& sid : _output_session_ids) {
      const Json* shown = shown_rows.find(sid);
      const std::string row = shown ? row_text(*shown) : sid;
      size_t cut = row.find(separator);
      const Json* stamp = stamps.find(sid);
      if (!stamp) stamp = &stamps.add(sid, cut != std::string::npos ? row.substr(0, cut) : row);
      if (!labels.contains(sid)) {
        if (!stamp->is_string()) throw base::ValueError("a display timestamp is not text");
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
  } catch (const std::exception& e) {
    log_failure("Failed to restore session state from .velda_session", e);
    return;
  }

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
    } catch (const std::exception&) {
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
    } catch (const std::exception&) {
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
      std::string content = universal_newlines(read_regular_utf8(*file));
      editor.call({"delete", "1.0", "end"});
      editor.call({"insert", "end", content});
    } catch (const std::exception&) {
      file.reset();
    }
  };
  try {
    bind_file("model_file", model_file, model_text);
    bind_file("data_file", data_file, data_text);
  } catch (const std::exception&) {
  }

  if (editor_notebook.exists()) {
    auto title = [&](const tk::Widget& page, const char* name,
                     const std::optional<std::string>& file) {
      try {
        editor_notebook.call({"tab", page.path(), "-text",
                              file ? std::string(name) + ": " + base::basename(*file) : name});
      } catch (const std::exception&) {
      }
    };
    title(model_frame, "Model", model_file);
    title(data_frame, "Data", data_file);
  }
}
