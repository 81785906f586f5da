// Writing both editor buffers to disk for requests that take files, not text.
#include "base/paths.hpp"
#include "editors/editor_kinds.hpp"
#include "editors/file_text.hpp"

std::pair<std::optional<std::string>, std::optional<std::string>>
EditorsPart::_ensure_model_data_saved(const std::optional<std::string>& model_target,
                                      const std::optional<std::string>& data_target) {
  auto choose = [](const std::optional<std::string>& target,
                   const std::optional<std::string>& bound, const std::string& fallback) {
    if (target && !target->empty()) return *target;
    if (bound && !bound->empty()) return *bound;
    return fallback;
  };
  try {
    std::string folder = editors::ensure_working_folder();
    std::string model_path = choose(model_target, model_file, base::join(folder, "temp_model.mod"));
    std::string data_path = choose(data_target, data_file, base::join(folder, "temp_data.dat"));
    base::write_file(model_path, editors::editor_text_stripped(model_text));
    base::write_file(data_path, editors::editor_text_stripped(data_text));
    return {model_path, data_path};
  } catch (const std::exception& e) {
    editors::show_error(*tk_, "Save Error", "Failed to write temp files: " + std::string(e.what()));
    return {std::nullopt, std::nullopt};
  }
}
