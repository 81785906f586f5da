// The pending Ask revision's record as JSON.
#include "genai/pending_revision.hpp"

namespace genai_area {

namespace {

// A field of the record as text: missing, none or empty read as "".
std::string text_field(const base::Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return "";
  // A value that is not a string comes back in its text form, so a number or a bool still reads as
  // text.
  return it->is_string() ? it->get<std::string>() : base::str(*it);
}

}  // namespace

base::Json PendingRevision::json() const {
  base::Json record = base::Json::object();
  record["revised_model"] = revised_model;
  record["revised_data"] = revised_data;
  record["current_model"] = current_model;
  record["current_data"] = current_data;
  record["model_path"] = model_path;
  record["data_path"] = data_path;
  record["safe_ts"] = safe_ts;
  record["had_data_file"] = had_data_file;
  record["session_id"] = session_id;
  return record;
}

PendingRevision PendingRevision::from_json(const base::Json& record) {
  PendingRevision pending;
  // A record that is not an object gives all fields their defaults.
  if (!record.is_object()) return pending;
  pending.revised_model = text_field(record, "revised_model");
  pending.revised_data = text_field(record, "revised_data");
  pending.current_model = text_field(record, "current_model");
  pending.current_data = text_field(record, "current_data");
  pending.model_path = text_field(record, "model_path");
  pending.data_path = text_field(record, "data_path");
  pending.safe_ts = text_field(record, "safe_ts");
  // A missing flag reads as false; otherwise base::truthy decides, so the flag need not be stored
  // as a JSON bool.
  pending.had_data_file = record.contains("had_data_file") && base::truthy(record["had_data_file"]);
  // Unlike the text fields, the session id is taken only when it is a string; any other value
  // leaves it empty.
  if (record.contains("session_id") && record["session_id"].is_string())
    pending.session_id = record["session_id"].get<std::string>();
  return pending;
}

}  // namespace genai_area
