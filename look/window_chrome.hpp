#pragma once
// The colours of what the colour table does not name: the dialog windows (their own
// background and the classic widgets in them) and every menu. They are derived from the
// table and from the ttk theme, so a dialog draws in the same colour as Tk's message boxes
// and as the themed widgets it holds.
//
// Two ways in, both driven by the colour application: the option database, so that a window
// or menu built later takes the active theme when it is made, and a walk over the windows and
// menus that are open, so that a switch leaves none of them in the old theme.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "look/theme_table.hpp"
#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace look {

struct ChromeColors {
  std::string window_bg;  // a dialog's own background, and classic frames and labels in it
  std::string window_fg;  // text of classic labels and buttons in a dialog
  std::string field_bg;   // classic text areas, lists and entries
  std::string field_fg;
  std::string caret;
  std::string select_bg;  // selected rows of lists; the active menu entry
  std::string border;     // focus-highlight ring of text areas and lists
  std::string menu_bg;
  std::string menu_fg;
  std::string menu_disabled_fg;
};

// `ttk_bg` and `ttk_fg` are the ttk theme's own background and text colours (those of the
// style "."), which Tk's message boxes and the themed widgets draw with; empty ones fall back
// to the table's window colours.
ChromeColors chrome_colors(const ThemeColors& table, const std::string& ttk_bg,
                           const std::string& ttk_fg);

// An option of a classic widget and its value, e.g. {"-background", "#222222"}.
using WidgetOption = std::pair<std::string, std::string>;

// The options a classic widget of Tk class `widget_class` (as `winfo class` names it) takes
// in a dialog; empty for a class this file leaves alone (the ttk
// widgets, which follow their styles, and classic scrollbars, which have their own colouring).
// "Toplevel" covers a dialog window itself, whatever class it was given.
std::vector<WidgetOption> chrome_options(const std::string& widget_class, const ChromeColors& k);

// One option-database line: the pattern (e.g. "*Menu.background") and its value.
struct OptionDefault {
  std::string pattern, value;
};
// What the option database gets, so that windows and menus built from now on take `k`.
std::vector<OptionDefault> chrome_option_defaults(const ChromeColors& k);

// The theme's chrome colours as this interpreter's ttk theme draws them.
ChromeColors current_chrome_colors(tk::Interp& ip, const ThemeColors& table);

// Puts `chrome_option_defaults` into the option database.
void set_chrome_defaults(tk::Interp& ip, const ChromeColors& k);

// Recolours every menu of the application, and every toplevel other than the main window
// with the classic widgets in it. A filled diff view keeps the colours it was filled with; a
// classic scrollbar is handed to `colour_scrollbar`. The main window's other widgets are left
// to the colour application. A widget that rejects an option is skipped.
void theme_open_windows(tk::Interp& ip, const ChromeColors& k,
                        const std::function<void(const tk::Widget&)>& colour_scrollbar);

// Whether `text` (a classic text widget) is a filled diff view, whose colours stay.
bool is_filled_diff_view(tk::Interp& ip, const std::string& text);

}  // namespace look
