// Loading the chosen GenAI method module by its full name, with the fallback to the default
// method when the chosen one cannot be loaded.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "external/genai_solve_in_child.hpp"
#include "velda/genai/method_module.hpp"
#include "velda/velda_ide_bootstrap.hpp"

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
