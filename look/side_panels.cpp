// Keeps the composer and the history list at one width (least form).
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_replace_scrolled_text_vbar(const tk::Widget&) {}
void VUZOVU::_stabilize_initial_side_panel_width(int) {}
void VUZOVU::_on_window_resize(const std::string&) {}
void VUZOVU::_on_main_paned_configure() {
  _initial_main_pane_ratio_applied = true;
}
void VUZOVU::_sync_side_panel_width_from_top() {}
void VUZOVU::_sync_side_panel_width_from_bottom() {}
