// Switching the whole window between the light theme "flatly" and the dark theme "darkly".
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "look/themes.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void LookPart::set_theme(const std::string& theme_name) {
  if (theme_name != "flatly" && theme_name != "darkly") return;
  // First: the colour table reads the theme from the variable.
  theme_var.set(theme_name);
  try {
    if (style.empty()) throw base::Error("AttributeError", "no style");
    style.theme_use(theme_name);
  } catch (const std::exception&) {
    look::register_themes(*tk_);
    tk::Style fresh(*tk_);
    fresh.theme_use(theme_name);
    style = fresh;
  }
  _apply_theme_colors();
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { tk_->call({"update", "idletasks"}); });
  window().highlight(window().model_text, false);
  window().highlight(window().data_text, true);
  window()._save_settings();
}

std::function<void()> LookPart::_make_theme_cmd(const std::string& theme) {
  // Deferred to idle time, so the switch never runs inside the menu's own invocation.
  return [this, theme] { tk_->after_idle([this, theme] { set_theme(theme); }); };
}
