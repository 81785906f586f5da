// The diff view: a scrolled, read-only text that shows two texts as a coloured line
// comparison under a "--- Historical" / "+++ Current" header.
#include <algorithm>

#include "sessions/diff_fill.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// One theme's colours for the text's background and text, added lines, removed lines and the
// header.
struct DiffColors {
  const char* bg;
  const char* fg;
  const char* add_bg;
  const char* add_fg;
  const char* remove_bg;
  const char* remove_fg;
  const char* header_fg;
};

// kDarkDiff is chosen when the theme is "darkly", kLightDiff otherwise.
constexpr DiffColors kDarkDiff{"#1f2329", "#e6edf3", "#12261b", "#7ee787",
                               "#30151b", "#ffa198", "#8b949e"};
constexpr DiffColors kLightDiff{"#ffffff", "#24292f", "#e6ffec", "#1a7f37",
                                "#ffebe9", "#cf222e", "#57606a"};

// Added and Removed get their own tags; Common, and any other code, falls through to
// "diff_context".
const char* tag_for(sessions::LineCode code) {
  switch (code) {
    case sessions::LineCode::Added:
      return "diff_add";
    case sessions::LineCode::Removed:
      return "diff_remove";
    case sessions::LineCode::Common:
      break;
  }
  return "diff_context";
}

}  // namespace

// A frame packed to fill its parent, with the text in grid cell 0,0; the weights give it all extra
// room. Each scrollbar and the text are linked both ways: the text's scroll command calls the
// bar's set, and the bar's command calls the text's yview or xview.
tk::Widget SessionsPart::_create_diff_preview_text(const tk::Widget& parent) {
  tk::Interp& ip = *tk_;
  tk::Widget container = tk::make(ip, "ttk::frame", ip.child_path(parent.path(), "diff"));
  ip.call({"pack", container.path(), "-fill", "both", "-expand", 1});
  ip.call({"grid", "rowconfigure", container.path(), 0, "-weight", 1});
  ip.call({"grid", "columnconfigure", container.path(), 0, "-weight", 1});

  const std::string text_path = ip.child_path(container.path(), "text");
  const std::string y_path = ip.child_path(container.path(), "yscroll");
  const std::string x_path = ip.child_path(container.path(), "xscroll");
  // The font is one point below the window's size but never under 10: a size of 14 gives 13, and a
  // size of 10 gives max(9, 10) = 10.
  const int size = std::max(window().current_font_size - 1, 10);
  tk::Widget text_widget =
      tk::make(ip, "text", text_path,
               {"-wrap", "none", "-font", tk::Obj{window().editor_font_family, size}, "-relief",
                "flat", "-borderwidth", 0, "-padx", 8, "-pady", 8, "-yscrollcommand",
                tk::list({y_path, "set"}), "-xscrollcommand", tk::list({x_path, "set"})});
  tk::make(ip, "ttk::scrollbar", y_path,
           {"-orient", "vertical", "-command", tk::list({text_path, "yview"})});
  tk::make(ip, "ttk::scrollbar", x_path,
           {"-orient", "horizontal", "-command", tk::list({text_path, "xview"})});
  ip.call({"grid", text_path, "-row", 0, "-column", 0, "-sticky", "nsew"});
  ip.call({"grid", y_path, "-row", 0, "-column", 1, "-sticky", "ns"});
  ip.call({"grid", x_path, "-row", 1, "-column", 0, "-sticky", "ew"});
  return text_widget;
}

void SessionsPart::_configure_diff_preview_tags(const tk::Widget& text_widget) {
  // An empty theme_var is checked before get(), so an unset theme gives the light colours.
  const DiffColors& c = (!window().theme_var.empty() && window().theme_var.get() == "darkly")
                            ? kDarkDiff
                            : kLightDiff;
  // The insert cursor takes the text colour so it stays visible on the background.
  text_widget.configure({"-bg", c.bg, "-fg", c.fg, "-insertbackground", c.fg});
  text_widget.call({"tag", "configure", "diff_header", "-foreground", c.header_fg});
  text_widget.call(
      {"tag", "configure", "diff_add", "-background", c.add_bg, "-foreground", c.add_fg});
  text_widget.call(
      {"tag", "configure", "diff_remove", "-background", c.remove_bg, "-foreground", c.remove_fg});
  text_widget.call({"tag", "configure", "diff_context", "-foreground", c.fg});
}

void SessionsPart::_populate_diff_preview_text(const tk::Widget& text_widget,
                                               const std::string& original,
                                               const std::string& revised) {
  // The tags are configured again on every fill, so the current theme's colours apply.
  _configure_diff_preview_tags(text_widget);
  sessions::fill_diff_text(text_widget, sessions::diff_texts(original, revised));
}

namespace sessions {

void fill_diff_text(const tk::Widget& text_widget, const std::vector<DiffLine>& lines) {
  // A disabled text ignores delete and insert, and the previous fill left it disabled, so it is
  // made normal first.
  text_widget.configure({"-state", "normal"});
  text_widget.call({"delete", "1.0", "end"});
  // One insert call: a text and its tag per line.
  std::vector<tk::Obj> words = {"insert", "end"};
  // The two command words, two header pairs (four words), and one text and tag pair per line.
  words.reserve(6 + 2 * lines.size());
  auto add = [&words](const std::string& text, const char* tag) {
    words.emplace_back(text);
    words.emplace_back(tag);
  };
  add("--- Historical\n", "diff_header");
  add("+++ Current\n\n", "diff_header");
  // Each line is its code's mark, its text and a newline, tagged by tag_for.
  for (const auto& line : lines)
    add(std::string(code_mark(line.code)) + line.text + "\n", tag_for(line.code));
  // Tk's text insert takes alternating text and tag arguments, so one call adds every line with
  // its tag.
  text_widget.call(words);
  text_widget.configure({"-state", "disabled"});
}

}  // namespace sessions
