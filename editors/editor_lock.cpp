// The editors follow the foreground-operation lock: read-only while an operation runs.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

EditorsPart::EditorsPart() {
  // The constructor registers this listener, so a running operation locks both editors and its end
  // unlocks them.
  _operation_listeners.push_back([this](bool running) { _set_editors_locked(running); });
}

void EditorsPart::_set_editors_locked(bool locked) {
  const char* wanted = locked ? "disabled" : "normal";
  for (const tk::Widget* editor : {&model_text, &data_text}) {
    if (editor->empty()) continue;
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      // The state is configured only when it differs, so repeated calls change nothing.
      if (editor->cget("-state") != wanted) editor->configure({"-state", wanted});
    });
  }
}
