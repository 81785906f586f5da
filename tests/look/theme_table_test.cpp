// The colour table of both themes, role by role.
#include <gtest/gtest.h>

#include "look/theme_table.hpp"

namespace {

// Each row pairs a ThemeColors field, reached through a pointer to member, with its dark and light
// value. One loop can then check both sets.
TEST(ThemeTable, BothSetsRoleByRole) {
  struct Role {
    const char* name;
    const char* look::ThemeColors::*field;
    const char *dark, *light;
  };
  using C = look::ThemeColors;
  const std::vector<Role> roles = {
      {"root_bg", &C::root_bg, "#212529", "#f8f9fa"},
      {"editor_bg", &C::editor_bg, "#2b3035", "#ffffff"},
      {"editor_fg", &C::editor_fg, "#e9ecef", "#212529"},
      {"caret_fg", &C::caret_fg, "#e9ecef", "#212529"},
      {"sidebar_bg", &C::sidebar_bg, "#2b3035", "#ffffff"},
      {"output_bg", &C::output_bg, "#212529", "#f8f9fa"},
      {"output_fg", &C::output_fg, "#e9ecef", "#212529"},
      {"error_fg", &C::error_fg, "white", "black"},
      {"paned_bg", &C::paned_bg, "#212529", "#f8f9fa"},
      {"sidebar_fg", &C::sidebar_fg, "#e9ecef", "#212529"},
      {"sidebar_muted", &C::sidebar_muted, "#aab4be", "#6b7785"},
      {"list_select_bg", &C::list_select_bg, "#334155", "#cfe0ff"},
      {"inset_border", &C::inset_border, "#495057", "#ced4da"},
      {"status_bg", &C::status_bg, "#212529", "#f8f9fa"},
      {"status_fg", &C::status_fg, "#cfd6dd", "#364152"},
      {"status_meta_fg", &C::status_meta_fg, "#8f9aa3", "#7b8794"},
      {"scrollbar_thumb_bg", &C::scrollbar_thumb_bg, "#495057", "#c1c9d0"},
      {"scrollbar_active_bg", &C::scrollbar_active_bg, "#5c636a", "#adb5bd"},
      {"scrollbar_trough_bg", &C::scrollbar_trough_bg, "#212529", "#f1f3f5"},
      {"ttk_scrollbar_bg", &C::ttk_scrollbar_bg, "#495057", "#c1c9d0"},
      {"ttk_scrollbar_active_bg", &C::ttk_scrollbar_active_bg, "#5c636a", "#adb5bd"},
      {"ttk_scrollbar_trough_bg", &C::ttk_scrollbar_trough_bg, "#2b3035", "#f1f3f5"},
  };
  // Ties the role list to the struct. With 22 rows and 8-byte pointers, ThemeColors must be
  // exactly 176 bytes; a field added without a row stops the test before the loop.
  ASSERT_EQ(roles.size() * sizeof(const char*), sizeof(C));
  for (const Role& r : roles) {
    // EXPECT_STREQ compares string contents, not pointers, so the table may keep its literals
    // anywhere.
    EXPECT_STREQ(look::theme_colors("darkly").*r.field, r.dark) << r.name;
    EXPECT_STREQ(look::theme_colors("flatly").*r.field, r.light) << r.name;
  }
}

// Compares object addresses. Every other name, including case variants, a trailing space and the
// empty string, must return an object other than the dark set; whether it is the light set is not
// checked here.
TEST(ThemeTable, OnlyDarklyExactlyGivesTheDarkSet) {
  const look::ThemeColors* dark = &look::theme_colors("darkly");
  for (const char* name : {"flatly", "Darkly", "DARKLY", "", "darkly ", "solar"})
    EXPECT_NE(&look::theme_colors(name), dark) << '"' << name << '"';
}

}  // namespace
