// The chosen generation method: its menu label and the command of its menu item.
#include "base/carry_on.hpp"
#include "base/log.hpp"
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
