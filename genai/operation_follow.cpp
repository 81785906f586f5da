// The GenAI menu and panel follow the foreground-operation lock.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

GenaiPart::GenaiPart() {
  // The flag passed to the listener is ignored: a start and a finish of an operation trigger the
  // same refresh.
  _operation_listeners.push_back([this](bool) { _on_foreground_operation_changed(); });
}

void GenaiPart::_on_foreground_operation_changed() {
  // Only while discovery is still running and no list has arrived does the menu get a placeholder
  // instead of a full rebuild.
  if (_genai_loading && _genai_provider_models.empty()) {
    // Discovery has delivered nothing yet: a placeholder, plus the way to interrupt.
    if (window().genai_menu.empty()) return;
    base::carry_on(base::log::WINDOW_CHANNEL,
                   [&] { window().genai_menu.call({"delete", 0, "end"}); });
    try {
      window().genai_menu.call(
          {"add", "command", "-label", "Loading models...", "-state", "disabled"});
      if (OperationPtr running = window()._active_operation) {
        // The interrupt command is registered once and reused on later calls, unlike the rebuild's
        // commands, which _clear_genai_menu deletes.
        if (_interrupt_command.empty())
          _interrupt_command = tk_->command(
              [this](const std::vector<std::string>&) {
                window().interrupt_active_operation();
                return std::string();
              },
              "interrupt");
        window().genai_menu.call({"add", "separator"});
        window().genai_menu.call({"add", "command", "-label", "Interrupt " + running->label,
                                  "-command", _interrupt_command});
      }
      window().menubar.call({"entryconfigure", "GenAI", "-state", "normal"});
    } catch (const std::exception& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
    return;
  }

  if (!window().genai_menu.empty())
    _populate_genai_model_menus(_genai_provider_models.is_null() ? Json::object()
                                                                 : _genai_provider_models);
  _refresh_genai_panel_state();
}
