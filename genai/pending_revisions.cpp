// The one pending Ask revision: set by an Ask answer, shown in the composer's bar and the
// review window, dropped by Dismiss or a new request, and applied into new files in "tmp".
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "editors/editor_kinds.hpp"
#include "editors/file_binding.hpp"
#include "editors/file_text.hpp"
#include "editors/unsaved_changes.hpp"
#include "genai/pending_revision.hpp"
#include "genai/request_files.hpp"
#include "velda/velda_ide_bootstrap.hpp"

// This replaces any earlier pending revision. The bar names what was revised: data alone gives
// "Pending revised data from Ask", and both give "Pending revised model and data from Ask".
void GenaiPart::_set_pending_genai_revisions(const genai_area::PendingRevision& pending) {
  _genai_pending_revisions = pending;
  std::vector<std::string> parts;
  if (!pending.revised_model.empty()) parts.push_back("model");
  if (!pending.revised_data.empty()) parts.push_back("data");
  std::string joined;
  for (const auto& part : parts) joined += (joined.empty() ? "" : " and ") + part;
  genai_pending_var.set("Pending revised " + joined + " from Ask");
  // A plain grid call shows the bar again, with the options that grid remove kept when it hid it.
  if (genai_pending_frame) tk_->call({"grid", genai_pending_frame.path()});
  _show_pending_genai_diff_preview();
}

// The JSON form is parsed by from_json, so missing or null fields read as empty.
void GenaiPart::_set_pending_genai_revisions(const Json& pending) {
  _set_pending_genai_revisions(genai_area::PendingRevision::from_json(pending));
}

void GenaiPart::_clear_pending_genai_revisions() {
  _genai_pending_revisions.reset();
  if (!genai_pending_var.empty()) genai_pending_var.set("");
  if (genai_pending_frame) tk_->call({"grid", "remove", genai_pending_frame.path()});
  _close_pending_genai_diff_preview();
}

void GenaiPart::_close_pending_genai_diff_preview() {
  // The handle is copied and the members are reset before the destroy, so they never name a
  // destroyed window, even when the destroy fails.
  const tk::Widget window = _genai_diff_preview_window;
  _genai_diff_preview_texts.clear();
  _genai_diff_preview_notebook = tk::Widget();
  _genai_diff_preview_window = tk::Widget();
  if (!window) return;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    if (window.exists()) tk_->call({"destroy", window.path()});
  });
}

void GenaiPart::_apply_pending_genai_revisions() {
  if (!_genai_pending_revisions) return;
  // While an operation runs the editors are locked: replacing their text now would be lost.
  if (!window()._ensure_no_active_operation("Apply Revisions")) return;
  // A copy is taken because _clear_pending_genai_revisions resets the optional at the end, and the
  // references below point into this copy.
  const genai_area::PendingRevision record = *_genai_pending_revisions;

  const std::string& revised_model = record.revised_model;
  const std::string& revised_data = record.revised_data;
  // The editors whose text the revision replaces: typed text is offered for saving first.
  std::vector<const editors::EditorKind*> replaced;
  if (!revised_model.empty()) replaced.push_back(&editors::MODEL_EDITOR);
  if (!revised_data.empty()) replaced.push_back(&editors::DATA_EDITOR);
  // If the user cancels saving typed text, nothing is written and the revision stays pending.
  if (!editors::settle_unsaved_changes(window(), replaced)) return;
  std::string model_path = record.model_path;
  // A record without file paths falls back to the files the editors hold now, or "" when they hold
  // none.
  if (model_path.empty()) model_path = window().model_file.value_or("");
  std::string data_path = record.data_path;
  if (data_path.empty()) data_path = window().data_file.value_or("");
  std::string ts = record.safe_ts;
  // Without the session's time, the current local time names the new files, in a form that is safe
  // in a file name.
  if (ts.empty()) ts = base::format_local(base::Clock::now(), "%Y-%m-%d_%H-%M-%S");
  const bool had_data_file = record.had_data_file;
  const std::optional<std::string> session_id = record.session_id;

  const std::string folder = editors::ensure_working_folder();
  auto [model_name, model_ext] = base::splitext(base::basename(model_path));
  if (model_ext.empty()) model_ext = ".mod";
  // The name goes through strip_ts_suffix before revision_target adds the time.
  model_name = genai_area::strip_ts_suffix(model_name);
  const std::string model_target = genai_area::revision_target(folder, model_name, ts, model_ext);
  // A model file is always written: when only the data was revised, the model editor's current
  // text is saved under the new name, so the model file and the data file share one time.
  const std::string model_text =
      revised_model.empty() ? editors::editor_text(window().model_text) : revised_model;
  const base::FileStatus model_written = base::write_file_atomic(model_target, model_text);

  std::optional<std::string> data_target;
  std::optional<base::FileStatus> data_written;
  if (!revised_data.empty()) {
    // The data file takes the model's name and ".dat" unless the session had its own data file,
    // whose name and extension are then used.
    std::string data_name = model_name, data_ext = ".dat";
    if (had_data_file) {
      std::tie(data_name, data_ext) = base::splitext(base::basename(data_path));
      if (data_ext.empty()) data_ext = ".dat";
    }
    data_name = genai_area::strip_ts_suffix(data_name);
    data_target = genai_area::revision_target(folder, data_name, ts, data_ext);
    data_written = base::write_file_atomic(*data_target, revised_data);
  }

  // The model editor is bound to the new model file even when only the data was revised.
  editors::bind_editor_file(
      window(), editors::MODEL_EDITOR, model_target, model_text,
      revised_model.empty() ? std::nullopt : std::optional<std::string>(revised_model),
      model_written);
  // The data editor is rebound only when the data was revised; otherwise it keeps its file and
  // text.
  if (data_target)
    editors::bind_editor_file(window(), editors::DATA_EDITOR, *data_target, revised_data,
                              revised_data, data_written);
  // The session artifacts are recorded from the editors' stripped texts after both bindings.
  window()._record_output_session_artifacts(session_id,
                                            editors::editor_text_stripped(window().model_text),
                                            editors::editor_text_stripped(window().data_text));
  window().highlight(window().model_text, false);
  window().highlight(window().data_text, true);
  window()._append_output("\nRevisions applied to editors.\n", session_id);
  window().status_var.set("GenAI: revisions applied");
  // The pending revision is cleared only after the files are written and bound; every early return
  // above leaves it pending.
  _clear_pending_genai_revisions();
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { window()._save_session(); });
}
