/*
 * Holds the two fixed colour tables and picks one by theme name. Both tables are constexpr objects
 * with static storage, so each reference handed out stays valid for the life of the program, and
 * every call for the same theme returns the same object.
 */
#include "look/theme_table.hpp"

namespace look {

namespace {

constexpr ThemeColors kDark{
    .root_bg = "#212529",
    .editor_bg = "#2b3035",
    .editor_fg = "#e9ecef",
    .caret_fg = "#e9ecef",
    .sidebar_bg = "#2b3035",
    .output_bg = "#212529",
    .output_fg = "#e9ecef",
    .error_fg = "white",
    .paned_bg = "#212529",
    .sidebar_fg = "#e9ecef",
    .sidebar_muted = "#aab4be",
    .list_select_bg = "#334155",
    .inset_border = "#495057",
    .status_bg = "#212529",
    .status_fg = "#cfd6dd",
    .status_meta_fg = "#8f9aa3",
    .scrollbar_thumb_bg = "#495057",
    .scrollbar_active_bg = "#5c636a",
    .scrollbar_trough_bg = "#212529",
    .ttk_scrollbar_bg = "#495057",
    .ttk_scrollbar_active_bg = "#5c636a",
    .ttk_scrollbar_trough_bg = "#2b3035",
};

// In the light set, the classic and ttk scrollbar roles have identical colours; in the dark set,
// only the troughs differ.
constexpr ThemeColors kLight{
    .root_bg = "#f8f9fa",
    .editor_bg = "#ffffff",
    .editor_fg = "#212529",
    .caret_fg = "#212529",
    .sidebar_bg = "#ffffff",
    .output_bg = "#f8f9fa",
    .output_fg = "#212529",
    .error_fg = "black",
    .paned_bg = "#f8f9fa",
    .sidebar_fg = "#212529",
    .sidebar_muted = "#6b7785",
    .list_select_bg = "#cfe0ff",
    .inset_border = "#ced4da",
    .status_bg = "#f8f9fa",
    .status_fg = "#364152",
    .status_meta_fg = "#7b8794",
    .scrollbar_thumb_bg = "#c1c9d0",
    .scrollbar_active_bg = "#adb5bd",
    .scrollbar_trough_bg = "#f1f3f5",
    .ttk_scrollbar_bg = "#c1c9d0",
    .ttk_scrollbar_active_bg = "#adb5bd",
    .ttk_scrollbar_trough_bg = "#f1f3f5",
};

}  // namespace

const ThemeColors& theme_colors(const std::string& theme_name) {
  // The comparison is exact, so "Darkly" or a misspelt name gets kLight.
  return theme_name == "darkly" ? kDark : kLight;
}

}  // namespace look
