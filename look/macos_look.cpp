// On macOS the application presents itself as "Corvane" and its native window chrome follows
// the theme. Both steps run only under Tk's "aqua" windowing system and never report.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "look/objc_runtime.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

bool on_aqua(tk::Interp& ip) {
  try {
    return ip.call({"tk", "windowingsystem"}) == "aqua";
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void LookPart::_configure_macos_application_identity(const std::string& app_name) {
  if (!on_aqua(*tk_)) return;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { tk_->call({"tk", "appname", app_name}); });
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    if (auto rt = look::open_objc_runtime()) look::set_application_identity(*rt, app_name.c_str());
  });
}

void LookPart::_apply_macos_theme_appearance(const std::string& theme_name) {
  if (!on_aqua(*tk_)) return;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    if (auto rt = look::open_objc_runtime())
      look::set_application_appearance(*rt, theme_name.c_str());
  });
}
