// The model/data snapshot record kept with each output session.
#include "velda/velda_ide_bootstrap.hpp"

void SessionsPart::_record_output_session_artifacts(const std::optional<std::string>& session_id,
                                                    const ArtifactArg& model_text_arg,
                                                    const ArtifactArg& data_text_arg) {
  // A missing or empty id has nothing to record against, so the call does nothing.
  if (!session_id || session_id->empty()) return;
  Json& record = _output_history().change(*session_id, sessions::HistoryTable::artifacts);
  // A record that is not an object, such as one from a hand-edited file, is replaced by an empty
  // object before members are set.
  if (!record.is_object()) record = Json::object();
  // Only an argument holding text is written. An argument holding another alternative leaves that
  // member as it was.
  if (const auto* text = std::get_if<std::string>(&model_text_arg)) record["model_text"] = *text;
  if (const auto* text = std::get_if<std::string>(&data_text_arg)) record["data_text"] = *text;
}

void SessionsPart::_snapshot_output_session_artifacts(
    const std::optional<std::string>& session_id) {
  if (!session_id || session_id->empty()) return;
  // Both editors must exist; otherwise no snapshot is taken and the record keeps what it had.
  if (!window().model_text.exists() || !window().data_text.exists()) return;
  std::string model = base::rstrip_newlines(window().model_text.call({"get", "1.0", "end"}));
  std::string data = base::rstrip_newlines(window().data_text.call({"get", "1.0", "end"}));
  _record_output_session_artifacts(session_id, model, data);
}

Json SessionsPart::_get_output_session_artifacts(
    const std::optional<std::string>& session_id) const {
  if (!session_id || session_id->empty()) return Json::object();
  // Read only: the entry stays as it was read.
  const Json* record = _output_history().value(*session_id, sessions::HistoryTable::artifacts);
  // A missing or non-object record reads as an empty object, so callers always get an object.
  if (!record || !record->is_object()) return Json::object();
  return *record;
}
