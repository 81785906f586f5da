// The chosen GenAI model: every choice, from the menu or from a rebuild, goes through here.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

std::function<void()> GenaiPart::_make_select_model_cmd(const std::string& provider_key,
                                                        const std::string& model_name) {
  return [this, provider_key, model_name] { _on_select_genai_model(provider_key, model_name); };
}

void GenaiPart::_on_select_genai_model(const std::string& provider_key,
                                       const std::string& model_name) {
  // Once shutdown has begun, the choice is ignored and nothing is saved.
  if (_shutting_down) return;
  genai_provider = provider_key;
  genai_model = model_name;
  // The desired pair is set too, so a later rebuild can bring this choice back if its provider
  // stops listing it for a while and then lists it again.
  _desired_genai_provider = provider_key;
  _desired_genai_model = model_name;
  base::carry_on(base::log::WINDOW_CHANNEL,
                 [&] { genai_selection_var.set(provider_key + "|" + model_name); });
  _refresh_genai_panel_state();
  window()._save_settings();
}
