// The docked GenAI composer (least form): its frame and prompt.
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_setup_genai_panel(const tk::Widget& parent) {
  tk::Interp& ip = *tk_;
  genai_panel = tk::make(ip, "ttk::frame", parent.path() + ".genai",
                         {"-style", "Sidebar.TFrame", "-width", 300});
  parent.call({"add", genai_panel.path(), "-minsize", 180});
  ip.call({"pack", "propagate", genai_panel.path(), 0});
  tk::Widget title = tk::make(ip, "ttk::label", genai_panel.path() + ".title",
                              {"-textvariable", genai_prompt_title_var.name()});
  ip.call({"pack", title.path(), "-side", "top", "-anchor", "w", "-padx", 6, "-pady", 4});
  genai_prompt_text = tk::make(
      ip, "text", genai_panel.path() + ".prompt",
      {"-wrap", "word", "-height", 8, "-font", tk::Obj{editor_font_family, current_font_size}});
  ip.call({"pack", genai_prompt_text.path(), "-fill", "both", "-expand", 1, "-padx", 6});
}

void VUZOVU::_sync_genai_mode_width() {}

void VUZOVU::_refresh_genai_panel_state() {
  if (!status_genai_var.empty()) _refresh_status_context();
}

void VUZOVU::genai_generate() {}
void VUZOVU::genai_feedback() {}
void VUZOVU::_genai_solve_and_explain() {}
