// Dialog windows and menus in the colours of the active theme: what each classic widget class
// takes, the option-database defaults for windows built later, and the walk that recolours
// the windows and menus that are open during a switch.
#include "look/window_chrome.hpp"

#include "base/log.hpp"

namespace look {

namespace {

// Options of a classic text area or entry: field colours and the caret.
std::vector<WidgetOption> field_options(const ChromeColors& k) {
  return {{"-background", k.field_bg},
          {"-foreground", k.field_fg},
          {"-insertbackground", k.caret},
          {"-highlightcolor", k.border},
          {"-highlightbackground", k.border}};
}

// Options of a classic check or radio button, or plain button, on a dialog background.
std::vector<WidgetOption> button_options(const ChromeColors& k) {
  return {{"-background", k.window_bg},
          {"-foreground", k.window_fg},
          {"-activebackground", k.select_bg},
          {"-activeforeground", k.field_fg},
          {"-highlightbackground", k.window_bg}};
}

void walk(tk::Interp& ip, const std::string& path, bool in_dialog, const ChromeColors& k,
          const std::function<void(const tk::Widget&)>& colour_scrollbar) {
  auto children = tk::list_elements(ip.call_obj({"winfo", "children", path}));
  if (!children) return;
  for (const tk::Obj& child_obj : *children) {
    const std::string child = child_obj.str();
    std::string widget_class;
    bool dialog = in_dialog;
    try {
      widget_class = ip.call({"winfo", "class", child});
      // A child of the main window that is its own toplevel is a dialog window.
      if (!in_dialog && widget_class != "Menu" && ip.call({"winfo", "toplevel", child}) == child) {
        dialog = true;
        widget_class = "Toplevel";
      }
    } catch (const tk::TclError&) {
      continue;  // destroyed while we walked: nothing left to colour
    }
    if (widget_class == "Scrollbar" && dialog) {
      colour_scrollbar(tk::Widget(ip, child));
    } else if (widget_class == "Menu" || dialog) {
      std::vector<WidgetOption> options = chrome_options(widget_class, k);
      bool keep = widget_class == "Text" && is_filled_diff_view(ip, child);
      if (!options.empty() && !keep) {
        std::vector<tk::Obj> words{child, "configure"};
        for (const auto& [option, value] : options) words.insert(words.end(), {option, value});
        try {
          ip.call(words);
        } catch (const tk::TclError& e) {
          base::log::get("velda.velda_ide_bootstrap")
              .debug("recolouring " + child + ": " + e.what());
        }
      }
    }
    walk(ip, child, dialog, k, colour_scrollbar);
  }
}

}  // namespace

ChromeColors chrome_colors(const ThemeColors& t, const std::string& ttk_bg,
                           const std::string& ttk_fg) {
  ChromeColors k;
  k.window_bg = ttk_bg.empty() ? t.root_bg : ttk_bg;
  k.window_fg = ttk_fg.empty() ? t.editor_fg : ttk_fg;
  k.field_bg = t.editor_bg;
  k.field_fg = t.editor_fg;
  k.caret = t.caret_fg;
  k.select_bg = t.list_select_bg;
  k.border = t.inset_border;
  k.menu_bg = t.sidebar_bg;
  k.menu_fg = t.sidebar_fg;
  k.menu_disabled_fg = t.sidebar_muted;
  return k;
}

std::vector<WidgetOption> chrome_options(const std::string& widget_class, const ChromeColors& k) {
  if (widget_class == "Toplevel" || widget_class == "Frame" || widget_class == "Canvas")
    return {{"-background", k.window_bg}, {"-highlightbackground", k.window_bg}};
  if (widget_class == "Label" || widget_class == "Message")
    return {{"-background", k.window_bg}, {"-foreground", k.window_fg}};
  if (widget_class == "Text" || widget_class == "Entry") return field_options(k);
  if (widget_class == "Listbox")
    return {{"-background", k.field_bg},        {"-foreground", k.field_fg},
            {"-selectbackground", k.select_bg}, {"-selectforeground", k.field_fg},
            {"-highlightbackground", k.border}, {"-highlightcolor", k.border}};
  if (widget_class == "Button" || widget_class == "Checkbutton" || widget_class == "Radiobutton") {
    std::vector<WidgetOption> options = button_options(k);
    if (widget_class != "Button") options.push_back({"-selectcolor", k.field_bg});
    return options;
  }
  if (widget_class == "Menu")
    return {{"-background", k.menu_bg},
            {"-foreground", k.menu_fg},
            {"-activebackground", k.select_bg},
            {"-activeforeground", k.menu_fg},
            {"-disabledforeground", k.menu_disabled_fg},
            {"-selectcolor", k.menu_fg},
            {"-activeborderwidth", "0"}};
  return {};
}

std::vector<OptionDefault> chrome_option_defaults(const ChromeColors& k) {
  std::vector<OptionDefault> out;
  // Option words as the database spells them: "-activebackground" is "activeBackground".
  auto db_name = [](std::string option) {
    static const char* const kCamel[][2] = {{"activebackground", "activeBackground"},
                                            {"activeforeground", "activeForeground"},
                                            {"disabledforeground", "disabledForeground"},
                                            {"selectcolor", "selectColor"},
                                            {"insertbackground", "insertBackground"},
                                            {"highlightbackground", "highlightBackground"},
                                            {"highlightcolor", "highlightColor"},
                                            {"selectbackground", "selectBackground"},
                                            {"selectforeground", "selectForeground"},
                                            {"activeborderwidth", "activeBorderWidth"}};
    option.erase(0, 1);
    for (const auto& pair : kCamel)
      if (option == pair[0]) return std::string(pair[1]);
    return option;
  };
  for (const char* widget_class :
       {"Toplevel", "Frame", "Canvas", "Label", "Message", "Text", "Entry", "Listbox", "Button",
        "Checkbutton", "Radiobutton", "Menu"}) {
    for (const auto& [option, value] : chrome_options(widget_class, k))
      out.push_back({std::string("*") + widget_class + "." + db_name(option), value});
  }
  return out;
}

ChromeColors current_chrome_colors(tk::Interp& ip, const ThemeColors& table) {
  return chrome_colors(table, ip.call({"ttk::style", "lookup", ".", "-background"}),
                       ip.call({"ttk::style", "lookup", ".", "-foreground"}));
}

void set_chrome_defaults(tk::Interp& ip, const ChromeColors& k) {
  // startupFile: above the widgets' own defaults, below what a user puts in interactively.
  for (const OptionDefault& d : chrome_option_defaults(k))
    ip.call({"option", "add", d.pattern, d.value, "startupFile"});
}

void theme_open_windows(tk::Interp& ip, const ChromeColors& k,
                        const std::function<void(const tk::Widget&)>& colour_scrollbar) {
  walk(ip, ".", false, k, colour_scrollbar);
}

bool is_filled_diff_view(tk::Interp& ip, const std::string& text) {
  // Filling a diff view defines its line tags; a text that was only created has none.
  auto tags = tk::list_elements(ip.call_obj({text, "tag", "names"}));
  if (!tags) return false;
  for (const tk::Obj& tag : *tags)
    if (tag.str() == "diff_header") return true;
  return false;
}

}  // namespace look
