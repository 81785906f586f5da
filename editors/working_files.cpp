// Writing both editor buffers to disk for requests that take files, not text.
#include "base/paths.hpp"
#include "editors/editor_kinds.hpp"
#include "editors/file_binding.hpp"
#include "editors/file_text.hpp"
#include "editors/outside_changes.hpp"

std::pair<std::optional<std::string>, std::optional<std::string>>
EditorsPart::_ensure_model_data_saved(const std::optional<std::string>& model_target,
                                      const std::optional<std::string>& data_target,
                                      const std::string& command) {
  try {
    std::string folder = editors::ensure_working_folder();
    std::string model_path =
        editors::working_file_path(model_target, model_file, folder, editors::WORKING_MODEL_NAME);
    std::string data_path =
        editors::working_file_path(data_target, data_file, folder, editors::WORKING_DATA_NAME);
    const std::string model_code = editors::editor_text_stripped(model_text);
    const std::string data_code = editors::editor_text_stripped(data_text);
    // Both questions come before either write: a Cancel on the second leaves the first file.
    if (!editors::confirm_outside_changes(window(),
                                          {{&editors::MODEL_EDITOR, model_path, model_code},
                                           {&editors::DATA_EDITOR, data_path, data_code}},
                                          command))
      return {std::nullopt, std::nullopt};
    // Each file is replaced whole, or written in place behind a copy of its old text: a failure
    // part-way leaves it as it was or names that copy, and a kill leaves the old text in one.
    base::FileStatus written = base::replace_user_file(model_path, model_code);
    editors::note_file_text(window(), editors::MODEL_EDITOR, model_path, model_code, written);
    written = base::replace_user_file(data_path, data_code);
    editors::note_file_text(window(), editors::DATA_EDITOR, data_path, data_code, written);
    return {model_path, data_path};
  } catch (const std::exception& e) {
    editors::show_error(*tk_, "Save Error", "Failed to write temp files: " + std::string(e.what()));
    return {std::nullopt, std::nullopt};
  }
}
