// Keeps the composer and the history list, the right-hand panes of the two rows, at one
// shared width: at start-up, after a sash drag and after a window resize.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// Returns false both for a widget that is gone and when the existence check itself raises a Tcl
// error, so callers can test panels that may not be built.
bool alive(const tk::Widget& w) {
  try {
    return w.exists();
  } catch (const tk::TclError&) {
    return false;
  }
}

// Current width in pixels. stoi throws if Tk's answer is not a number; every caller either catches
// or runs inside carry_on.
int width_of(const tk::Widget& w) {
  return std::stoi(w.interp().call({"winfo", "width", w.path()}));
}

}  // namespace

void LookPart::_place_side_panel_width(const tk::Widget& paned, int side_width) {
  int row_width;
  try {
    row_width = width_of(paned);
  } catch (const std::exception&) {
    return;
  }
  // A width of 1 or less means the row is not laid out yet, and a sash placed from it would be
  // meaningless.
  if (row_width <= 1) return;
  int sash = 0;
  try {
    sash = std::stoi(paned.cget("-sashwidth"));
  } catch (const std::exception&) {
    sash = 0;
  }
  // Example: row 1200, side 300, sash 4 gives a left pane of 896. With a row of 400, 400-300-4=96
  // is raised to 200, so the left pane keeps 200 pixels and the side pane gets less.
  int left = std::max(200, row_width - side_width - sash);
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { paned.call({"sash", "place", 0, left, 0}); });
}

void LookPart::_sync_side_panel_width(int side_width) {
  // Unmapped panels report 1; storing that would overwrite the remembered width.
  if (side_width <= 1) return;
  _side_panel_width = side_width;
  if (window()._genai_panel_visible && alive(window().top_row_paned))
    _place_side_panel_width(window().top_row_paned, _side_panel_width);
  if (alive(window().bottom_row_paned))
    _place_side_panel_width(window().bottom_row_paned, _side_panel_width);
}

void LookPart::_sync_side_panel_width_from_top() {
  if (!window()._genai_panel_visible || !alive(window().genai_panel)) return;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    // Pending geometry work runs first so winfo width reports the panel's settled width.
    tk_->call({"update", "idletasks"});
    _sync_side_panel_width(width_of(window().genai_panel));
  });
}

void LookPart::_sync_side_panel_width_from_bottom() {
  if (!alive(window().genai_sessions_panel)) return;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    tk_->call({"update", "idletasks"});
    _sync_side_panel_width(width_of(window().genai_sessions_panel));
  });
}

void LookPart::_on_main_paned_configure() {
  if (!_initial_main_pane_ratio_applied) _apply_initial_main_pane_ratio();
}

void LookPart::_apply_initial_main_pane_ratio() {
  if (!alive(window().top_row_paned)) return;
  int top, bottom;
  try {
    tk_->call({"update", "idletasks"});
    top = width_of(window().top_row_paned);
    bottom = alive(window().bottom_row_paned) ? width_of(window().bottom_row_paned) : top;
  } catch (const std::exception&) {
    return;
  }
  if (top <= 1 || bottom <= 1) return;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    _sync_side_panel_width(_initial_genai_panel_width);
    // The flag is set only after the sync, so a failure leaves the next _on_main_paned_configure
    // to try again.
    _initial_main_pane_ratio_applied = true;
    tk_->after_idle([this] { _stabilize_initial_side_panel_width(); });
  });
}

void LookPart::_stabilize_initial_side_panel_width(int attempts) {
  int composer, history;
  try {
    tk_->call({"update", "idletasks"});
    _sync_side_panel_width(_initial_genai_panel_width);
    composer =
        alive(window().genai_panel) ? width_of(window().genai_panel) : _initial_genai_panel_width;
    history = alive(window().genai_sessions_panel) ? width_of(window().genai_sessions_panel)
                                                   : _initial_genai_panel_width;
  } catch (const std::exception&) {
    return;
  }
  if (attempts <= 0) return;
  // With the default of 6, this makes up to seven syncs 10 ms apart (attempts 6 down to 0). It
  // stops early once both panels measure exactly the initial width; the call with 0 still syncs
  // but schedules nothing.
  if (composer != _initial_genai_panel_width || history != _initial_genai_panel_width)
    tk_->after(10, [this, attempts] { _stabilize_initial_side_panel_width(attempts - 1); });
}

void LookPart::_on_window_resize(const std::string& widget) {
  // Only the root window "." counts; any other path returns without scheduling.
  if (widget != ".") return;
  if (_panel_resize_after_id)
    base::carry_on(base::log::WINDOW_CHANNEL, [&] { tk_->after_cancel(*_panel_resize_after_id); });
  // Debounce: a burst of resizes keeps cancelling and rescheduling, so the sync runs once, 10 ms
  // after the last one.
  _panel_resize_after_id = tk_->after(10, [this] { _apply_panel_resize_sync(); });
}

void LookPart::_apply_panel_resize_sync() {
  // Cleared first, so a resize that arrives during the sync schedules a new timer instead of
  // cancelling one that has already run.
  _panel_resize_after_id.reset();
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    tk_->call({"update", "idletasks"});
    _sync_side_panel_width(_side_panel_width);
    window()._sync_genai_mode_width();
  });
}
