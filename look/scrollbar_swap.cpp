// Gives a scrolled text a themed scrollbar in place of its classic one, so that it takes the
// TScrollbar colours of the current theme like every other scrollbar of the window.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "editors/scrolled_text.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void LookPart::_replace_scrolled_text_vbar(const tk::Widget& text_widget) {
  try {
    if (text_widget.empty() || !text_widget.exists()) return;
    tk::Widget current_vbar = editors::text_vbar(text_widget);
    if (current_vbar.empty() || !current_vbar.exists()) return;
    tk::Interp& ip = text_widget.interp();
    // Done at most once per text.
    if (ip.call({"winfo", "class", current_vbar.path()}) == "TScrollbar") return;
    ip.call({"destroy", current_vbar.path()});
    tk::Widget replacement_vbar =
        tk::make(ip, "ttk::scrollbar", text_widget.path() + ".vbar",
                 {"-orient", "vertical", "-command", tk::list({text_widget.path(), "yview"})});
    // The scrollbar stands inside the text at its right edge; the text keeps the size it asks
    // for (its lines and columns) rather than shrinking to the scrollbar's.
    ip.call({"pack", "propagate", text_widget.path(), 0});
    ip.call({"pack", replacement_vbar.path(), "-side", "right", "-fill", "y"});
    text_widget.configure({"-yscrollcommand", tk::list({replacement_vbar.path(), "set"})});
    editors::set_text_vbar(text_widget, replacement_vbar);
  } catch (const std::exception& failure) {
    base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
  }
}
