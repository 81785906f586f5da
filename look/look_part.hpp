#pragma once
// The look's part of the main window: themes and colours, the layout of the side panels,
// scrollbars, the platform's identity and the window icon.
#include <functional>
#include <optional>
#include <string>

#include "look/ttk_layout.hpp"
#include "velda/window_core.hpp"
#include "tk/style.hpp"
#include "tk/vars.hpp"
#include "tk/widget.hpp"

class VUZOVU;
namespace look {
struct ThemeColors;  // one theme's colour table (look/theme_table.hpp)
}

class LookPart : public virtual WindowCore {
 public:
  LookPart() = default;
  LookPart(const LookPart&) = delete;
  LookPart& operator=(const LookPart&) = delete;

  // The whole window this part belongs to, for what the other areas hold.
  VUZOVU& window();
  const VUZOVU& window() const;
  // --- Look: shared state created by the constructor ---
  tk::StringVar theme_var;
  bool _initial_main_pane_ratio_applied = false;
  int _initial_genai_panel_width = 300;
  int _side_panel_width = 300;
  std::optional<std::string> _panel_resize_after_id;
  tk::Style style;

  // --- Look: layout, themes, colours, scrollbars, platform, icon ---
  void _configure_macos_application_identity(const std::string& app_name);
  void _apply_macos_theme_appearance(const std::string& theme_name);
  void _set_icon();
  void _apply_theme_colors();
  void _define_theme_styles(const look::ThemeColors& colors);
  // A new layout without focus elements at any depth; their children take their place.
  static look::TtkLayout _strip_focus_from_ttk_layout(const look::TtkLayout& layout);
  struct ScrollbarColors {
    std::string thumb_bg, active_bg, trough_bg, border_color;
  };
  void _configure_tk_scrollbar(const tk::Widget& scrollbar, const ScrollbarColors& colors);
  void set_theme(const std::string& theme_name);
  std::function<void()> _make_theme_cmd(const std::string& theme);
  void _replace_scrolled_text_vbar(const tk::Widget& text_widget);
  void _place_side_panel_width(const tk::Widget& paned, int side_width);
  void _sync_side_panel_width(int side_width);
  void _apply_initial_main_pane_ratio();
  void _apply_panel_resize_sync();
  void _stabilize_initial_side_panel_width(int attempts = 6);
  void _on_window_resize(const std::string& widget);
  void _on_main_paned_configure();
  void _sync_side_panel_width_from_top();
  void _sync_side_panel_width_from_bottom();
  void _bind_autohide_vertical_scrollbar(const tk::Widget& widget, const tk::Widget& scrollbar,
                                         std::function<void()> on_toggle = nullptr);

 protected:
  ~LookPart() = default;
};
