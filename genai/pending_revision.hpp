#pragma once
// The one pending Ask revision as a record: the revised texts an Ask answer offered, the
// editors' texts and files they would replace, and the session the answer came from.
#include <string>

#include "base/text.hpp"

namespace genai_area {

struct PendingRevision {
  std::string revised_model;  // empty when the answer revised only the data
  std::string revised_data;   // empty when it revised only the model
  std::string current_model;  // the editors' texts when the answer arrived
  std::string current_data;
  std::string model_path;  // the files the editors held then ("" for none)
  std::string data_path;
  std::string safe_ts;  // the session's file-safe time, for the new files' names
  bool had_data_file = false;
  std::string session_id;

  // The record as JSON, fields in the order above. Reading
  // the record as JSON (a log, a check) goes through this.
  base::Json json() const;
  operator base::Json() const { return json(); }
  // The record from its JSON form; a missing or null field reads as empty.
  static PendingRevision from_json(const base::Json& record);
};

}  // namespace genai_area
