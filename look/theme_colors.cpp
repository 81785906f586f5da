// Applies the colour table of the current theme to the whole window: the root, the paned
// windows, the text areas and lists, the named ttk styles, the scrollbars, the editors'
// ERROR tag, and (look/window_chrome) the dialog windows and menus. Widgets not built yet are
// skipped; running it twice looks like running it once.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "editors/scrolled_text.hpp"
#include "look/file_dialog_colors.hpp"
#include "look/theme_table.hpp"
#include "look/ttk_layout.hpp"
#include "look/window_chrome.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// For the two editors and the prompt text. The focus highlight uses inset_border both with and
// without focus, so focusing changes nothing visible.
std::vector<tk::Obj> text_area_options(const look::ThemeColors& c) {
  return {"-bg",
          c.editor_bg,
          "-fg",
          c.editor_fg,
          "-insertbackground",
          c.caret_fg,
          "-relief",
          "flat",
          "-bd",
          0,
          "-highlightbackground",
          c.inset_border,
          "-highlightcolor",
          c.inset_border};
}

// For the attachment and request listboxes: selected rows keep editor_fg on list_select_bg, and a
// highlight thickness of 0 removes the focus ring.
std::vector<tk::Obj> list_options(const look::ThemeColors& c) {
  return {"-bg",
          c.editor_bg,
          "-fg",
          c.editor_fg,
          "-selectbackground",
          c.list_select_bg,
          "-selectforeground",
          c.editor_fg,
          "-relief",
          "flat",
          "-bd",
          0,
          "-highlightthickness",
          0};
}

}  // namespace

void LookPart::_define_theme_styles(const look::ThemeColors& c) {
  // Shared by both mode button styles, so the inactive and active buttons have the same padding
  // and the same hover and press colour, list_select_bg.
  tk::Obj mode_padding{10, 5};
  tk::Obj mode_map{"active", c.list_select_bg, "pressed", c.list_select_bg};
  style.configure("Editor.TFrame", {"-background", c.editor_bg});
  style.configure("Sidebar.TFrame", {"-background", c.sidebar_bg});
  style.configure("SidebarSection.TLabel",
                  {"-background", c.sidebar_bg, "-foreground", c.sidebar_fg, "-font",
                   tk::Obj{window().interface_font_family, 10, "bold"}});
  style.configure("SidebarSubtle.TLabel",
                  {"-background", c.sidebar_bg, "-foreground", c.sidebar_muted, "-font",
                   tk::Obj{window().interface_font_family, 9}});
  // The inactive mode button sits on root_bg with muted text; the active one below sits on
  // list_select_bg with sidebar_fg.
  style.configure("GenaiMode.TButton", {"-background", c.root_bg, "-foreground", c.sidebar_muted,
                                        "-borderwidth", 0, "-focusthickness", 0, "-padding",
                                        mode_padding, "-font", window().interface_button_font});
  style.map("GenaiMode.TButton", {"-background", mode_map});
  style.configure(
      "GenaiModeActive.TButton",
      {"-background", c.list_select_bg, "-foreground", c.sidebar_fg, "-borderwidth", 0,
       "-focusthickness", 0, "-padding", mode_padding, "-font", window().interface_button_font});
  style.map("GenaiModeActive.TButton", {"-background", mode_map});
  // The three button styles draw no focus ring: all get TButton's layout without it.
  tk::Obj no_focus = look::ttk_layout_obj(
      _strip_focus_from_ttk_layout(look::parse_ttk_layout(style.layout("TButton"))));
  for (const char* name : {"TButton", "GenaiMode.TButton", "GenaiModeActive.TButton"})
    style.layout(name, no_focus);
  style.configure("StatusBar.TFrame", {"-background", c.status_bg});
  style.configure("StatusBar.TLabel", {"-background", c.status_bg, "-foreground", c.status_fg,
                                       "-font", window().interface_button_font});
  style.configure("StatusBarMeta.TLabel",
                  {"-background", c.status_bg, "-foreground", c.status_meta_fg, "-font",
                   window().interface_button_font});
  // The border matches the trough, and the dark and light colours match the thumb, so the thumb is
  // drawn with no bevel; a gripcount of 0 drops the grip lines.
  style.configure("TScrollbar",
                  {"-background", c.ttk_scrollbar_bg, "-troughcolor", c.ttk_scrollbar_trough_bg,
                   "-bordercolor", c.ttk_scrollbar_trough_bg, "-darkcolor", c.ttk_scrollbar_bg,
                   "-lightcolor", c.ttk_scrollbar_bg, "-arrowcolor", c.editor_fg, "-gripcount", 0});
  // Active and pressed thumbs share one colour; arrows turn muted only when disabled.
  style.map("TScrollbar",
            {"-background",
             tk::Obj{"active", c.ttk_scrollbar_active_bg, "pressed", c.ttk_scrollbar_active_bg},
             "-arrowcolor", tk::Obj{"disabled", c.sidebar_muted, "active", c.editor_fg}});
}

void LookPart::_apply_theme_colors() {
  // Read from the variable, so set_theme has to store the new name before calling this.
  std::string theme_name = theme_var.get();
  _apply_macos_theme_appearance(theme_name);
  const look::ThemeColors& c = look::theme_colors(theme_name);
  tk::Interp& ip = *tk_;

  // Each risky step runs inside carry_on, so a failure is logged and the remaining widgets are
  // still coloured.
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { ip.call({".", "configure", "-bg", c.root_bg}); });
  for (const tk::Widget* paned :
       {&window().editor_output_paned, &window().top_row_paned, &window().bottom_row_paned})
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      // Panes that are not built yet, or already destroyed, are skipped.
      if (!paned->empty() && paned->exists())
        paned->configure({"-bg", c.paned_bg, "-bd", 0, "-relief", "flat", "-sashrelief", "flat"});
    });
  for (const tk::Widget* editor : {&window().model_text, &window().data_text})
    if (!editor->empty()) editor->configure(text_area_options(c));
  if (!window().output_text.empty())
    window().output_text.configure({"-bg", c.output_bg, "-fg", c.output_fg, "-relief", "flat",
                                    "-bd", 0, "-highlightbackground", c.inset_border,
                                    "-highlightcolor", c.inset_border});

  base::carry_on(base::log::WINDOW_CHANNEL, [&] { _define_theme_styles(c); });
  if (!window().status_bar.empty())
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      window().status_bar.configure({"-style", "StatusBar.TFrame"});
    });
  if (!window().editor_notebook.empty())
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      window().editor_notebook.configure({"-style", "TNotebook", "-padding", 0});
    });
  // The first label takes the main status style and the rest take the meta style; with three
  // labels, index 0 is StatusBar.TLabel and indexes 1 and 2 are StatusBarMeta.TLabel.
  for (size_t i = 0; i < window().status_bar_labels.size(); ++i)
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      window().status_bar_labels[i].configure(
          {"-style", i == 0 ? "StatusBar.TLabel" : "StatusBarMeta.TLabel"});
    });

  if (!window().genai_prompt_text.empty())
    window().genai_prompt_text.configure(text_area_options(c));
  if (!window().genai_attachment_listbox.empty())
    window().genai_attachment_listbox.configure(list_options(c));
  // The colour set for classic Tk scrollbars, also passed to the dialog chrome below.
  ScrollbarColors classic{.thumb_bg = c.scrollbar_thumb_bg,
                          .active_bg = c.scrollbar_active_bg,
                          .trough_bg = c.scrollbar_trough_bg,
                          .border_color = c.inset_border};
  if (!window().sessions_surface.empty()) {
    window().sessions_surface.configure({"-bg", c.inset_border, "-highlightbackground",
                                         c.inset_border, "-highlightcolor", c.inset_border});
    auto children =
        tk::list_elements(ip.call_obj({"winfo", "children", window().sessions_surface.path()}));
    // If the children answer does not parse as a list, nothing is recoloured instead of the call
    // failing.
    std::vector<tk::Obj> scrollbars = children ? *children : std::vector<tk::Obj>{};
    for (const tk::Obj& child : scrollbars) {
      std::string kind = ip.call({"winfo", "class", child});
      // Every child of either scrollbar class gets the classic set; other children are left alone.
      if (kind == "Scrollbar" || kind == "TScrollbar")
        _configure_tk_scrollbar(tk::Widget(ip, child.str()), classic);
    }
  }
  if (!window().request_listbox.empty()) window().request_listbox.configure(list_options(c));
  // All four text areas' vertical scrollbars get the same classic set as the sessions surface.
  for (const tk::Widget* text : {&window().model_text, &window().data_text, &window().output_text,
                                 &window().genai_prompt_text})
    _configure_tk_scrollbar(editors::text_vbar(*text), classic);

  for (const tk::Widget* editor : {&window().model_text, &window().data_text})
    if (!editor->empty())
      editor->call({"tag", "configure", "ERROR", "-background", look::ERROR_TAG_BG, "-foreground",
                    c.error_fg});

  // Dialogs and menus: those built from now on, and those open now.
  base::carry_on(base::log::WINDOW_CHANNEL, [&] {
    look::ChromeColors chrome = look::current_chrome_colors(ip, c);
    // Defaults are set before the open windows are walked, so dialogs built later pick them up
    // too. The scrollbars found in open windows go back through _configure_tk_scrollbar with the
    // classic set.
    look::set_chrome_defaults(ip, chrome);
    look::theme_open_windows(ip, chrome, [&](const tk::Widget& scrollbar) {
      _configure_tk_scrollbar(scrollbar, classic);
    });
    // The file dialog lists use the chrome's field colours rather than the editor colours.
    look::theme_file_dialog_lists(ip, chrome.field_bg, chrome.field_fg);
  });
}
