// Flat theme colours for a classic Tk scrollbar, which does not follow the ttk theme.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void LookPart::_configure_tk_scrollbar(const tk::Widget& scrollbar, const ScrollbarColors& colors) {
  // A themed scrollbar rejects these options and keeps the look of its TScrollbar style.
  try {
    if (scrollbar.empty() || !scrollbar.exists()) return;
    scrollbar.configure({"-bg",
                         colors.thumb_bg,
                         "-activebackground",
                         colors.active_bg,
                         "-troughcolor",
                         colors.trough_bg,
                         "-relief",
                         "flat",
                         "-bd",
                         0,
                         "-highlightthickness",
                         0,
                         "-highlightbackground",
                         colors.border_color,
                         "-highlightcolor",
                         colors.border_color,
                         "-elementborderwidth",
                         0,
                         "-activerelief",
                         "flat"});
  } catch (const std::exception& failure) {
    base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
  }
}
