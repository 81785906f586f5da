// The chosen generation method: its menu label, the command of its menu item and loading its
// module by its full name, with the fallback to the default method when it cannot be loaded.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "external/genai_solve_in_child.hpp"
#include "velda/genai/method_module.hpp"
#include "velda/velda_ide_bootstrap.hpp"

std::string GenaiPart::_label_for_method(const std::string& key) const {
  for (const auto& [label, k] : _genai_methods)
    if (k == key) return label;
  return "Morvix";
}

std::function<void()> GenaiPart::_make_select_genai_method_cmd(const std::string& key) {
  return [this, key] { _on_select_genai_method(key); };
}

void GenaiPart::_on_select_genai_method(const std::string& method_key) {
  if (_shutting_down) return;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { genai_method_var.set(method_key); });
  _refresh_genai_panel_state();
  window()._save_settings();
}

velda::genai::ModulePtr GenaiPart::_import_selected_genai_module() {
  install_genai_solve_in_child();
  std::string key;
  if (!genai_method_var.empty()) key = genai_method_var.get();
  if (key.empty()) key = "velda_generative";
  try {
    return velda::genai::import_module(velda::genai::kPackagePrefix + key);
  } catch (const std::exception& e) {
    base::log::get("velda.velda_ide_bootstrap")
        .warning(std::string("Falling back to velda_generative due to import error: ") + e.what());
    base::carry_on(base::log::WINDOW_CHANNEL, [&] { genai_method_var.set("velda_generative"); });
    return velda::genai::import_module(velda::genai::kDefaultModuleName);
  }
}
