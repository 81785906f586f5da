#pragma once
// The window's own colour table: 22 colour roles for each of the two themes, on top of the
// base look the ttk theme gives. Every recolouring reads it from here.
#include <string>

namespace look {

struct ThemeColors {
  const char* root_bg;
  const char* editor_bg;
  const char* editor_fg;
  const char* caret_fg;
  const char* sidebar_bg;
  const char* output_bg;
  const char* output_fg;
  const char* error_fg;
  const char* paned_bg;
  const char* sidebar_fg;
  const char* sidebar_muted;
  const char* list_select_bg;
  const char* inset_border;
  const char* status_bg;
  const char* status_fg;
  const char* status_meta_fg;
  const char* scrollbar_thumb_bg;
  const char* scrollbar_active_bg;
  const char* scrollbar_trough_bg;
  const char* ttk_scrollbar_bg;
  const char* ttk_scrollbar_active_bg;
  const char* ttk_scrollbar_trough_bg;
};

// The dark set for "darkly" exactly; the light set for every other name.
const ThemeColors& theme_colors(const std::string& theme_name);

// Colours that do not depend on the theme.
inline constexpr const char* ERROR_TAG_BG = "#e06c75";

}  // namespace look
