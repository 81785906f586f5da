// The per-user settings file: where it lives, reading it once, writing it in full.
#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/text_file.hpp"
#include "velda/velda_ide_bootstrap.hpp"

// Any failure, whether no configuration directory, a failed create, or a path that is not a
// directory, falls back to the settings file in the current folder.
void ShellPart::_init_settings_storage() {
  try {
    std::string dir = base::user_config_dir(APP_NAME);
    if (dir.empty()) throw base::IOError("no configuration directory");
    std::filesystem::create_directories(dir);
    if (!std::filesystem::is_directory(dir)) throw base::IOError("not a directory");
    _config_path = base::join(dir, CONFIG_FILENAME);
  } catch (const std::exception&) {
    _config_path = base::join(base::current_dir(), CONFIG_FILENAME);
  }
}

namespace {

// Names the kind shown in the error message; null and objects are handled before this is called,
// so the default case stands for integers.
const char* json_kind_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::array:
      return "list";
    case Json::value_t::string:
      return "str";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::number_float:
      return "float";
    default:
      return "int";
  }
}

}  // namespace

Json ShellPart::_load_settings() {
  // An empty path, left when storage was never set up, gives empty settings.
  if (_config_path.empty()) return Json::object();
  base::remove_stale_temporaries(_config_path);  // left by a killed or failed write
  if (!base::exists(_config_path)) return Json::object();
  try {
    std::string bytes = base::read_utf8_file(_config_path);
    Json data = base::parse_json(bytes);
    // A file holding JSON null counts as empty settings rather than as unreadable.
    if (data.is_null()) return Json::object();
    if (!data.is_object())
      throw base::ValueError(std::string("settings file must hold a JSON object, not ") +
                             json_kind_name(data));
    return data;
  } catch (const std::exception& e) {
    std::cout << "Warning: failed to load settings: " << e.what() << std::endl;
    _settings_file_unreadable = true;
    return Json::object();
  }
}

void ShellPart::_save_settings() {
  try {
    // Each value falls back to a default when its variable was never made: "flatly", false, and
    // "velda_generative".
    std::string theme = window().theme_var.empty() ? "flatly" : window().theme_var.get();
    int size = current_font_size;
    bool verbose = verbose_llm_var.empty() ? false : verbose_llm_var.get();
    std::string selection;
    // The selection is written as "provider|model", or stays empty when neither the chosen nor the
    // remembered pair is complete.
    if (window().genai_provider && window().genai_model && !window().genai_provider->empty() &&
        !window().genai_model->empty())
      selection = *window().genai_provider + "|" + *window().genai_model;
    else if (window()._desired_genai_provider && window()._desired_genai_model)
      // No model chosen yet (discovery still running or offline): keep the remembered one.
      selection = *window()._desired_genai_provider + "|" + *window()._desired_genai_model;
    std::string method =
        window().genai_method_var.empty() ? "velda_generative" : window().genai_method_var.get();

    // All five keys are written every time, so any other key found in the file is dropped.
    Json data = Json::object();
    data["theme"] = theme;
    data["font-size"] = size;
    data["verbose-llm-logs"] = verbose;
    data["genai-selection"] = selection;
    data["genai-method"] = method;
    if (_settings_file_unreadable) {
      // What could not be read is kept, never overwritten: it may be another file's link.
      std::string aside = base::move_aside(_config_path);
      // Cleared only after a successful move; if move_aside throws, the flag stays set and the
      // next save tries again.
      _settings_file_unreadable = false;
      _report_file_moved_aside(CONFIG_FILENAME, aside);
    }
    // The whole object is written with an indent of four spaces.
    base::write_file_atomic(_config_path, data.dump(4, ' ', true));
  } catch (const std::exception& e) {
    // A failure only warns; the window carries on with its settings in memory.
    std::cout << "Warning: failed to save settings: " << e.what() << std::endl;
  }
}
