/*
 * Builds a Tk text in a frame of its own beside a vertical scrollbar, and records each text's
 * scrollbar in a global Tcl array keyed by the text's path. The text's yscrollcommand drives the
 * bar and the bar's command calls the text's yview; text_vbar reads the record back and
 * set_text_vbar overwrites it.
 */
#include "editors/scrolled_text.hpp"

namespace editors {

namespace {

// One element per text widget, named by its path.
tk::Obj vbar_slot(const tk::Widget& text) {
  return tk::Obj("::corvane_text_vbar(" + text.path() + ")");
}

}  // namespace

tk::Widget make_scrolled_text(tk::Interp& ip, const std::string& parent,
                              const std::vector<tk::Obj>& options) {
  tk::Widget frame = tk::make(ip, "frame", ip.child_path(parent, "scrolled"));
  tk::Widget vbar = tk::make(ip, "scrollbar", frame.path() + ".vbar");
  std::vector<tk::Obj> all = options;
  // Added after the caller's options, so this setting is the one that takes effect.
  all.insert(all.end(), {"-yscrollcommand", tk::Obj{vbar.path(), "set"}});
  tk::Widget text = tk::make(ip, "text", frame.path() + ".text", all);
  vbar.configure({"-command", tk::Obj{text.path(), "yview"}});
  ip.call({"pack", vbar.path(), "-side", "right", "-fill", "y"});
  ip.call({"pack", text.path(), "-side", "left", "-fill", "both", "-expand", 1});
  set_text_vbar(text, vbar);
  return text;
}

tk::Widget scrolled_frame(const tk::Widget& text) {
  return tk::Widget(text.interp(), text.interp().call({"winfo", "parent", text.path()}));
}

tk::Widget text_vbar(const tk::Widget& text) {
  if (text.empty()) return {};
  tk::Interp& ip = text.interp();
  // A text with no recorded scrollbar gives an empty widget, not an error.
  if (ip.call({"info", "exists", vbar_slot(text)}) != "1") return {};
  return tk::Widget(ip, ip.call({"set", vbar_slot(text)}));
}

void set_text_vbar(const tk::Widget& text, const tk::Widget& vbar) {
  text.interp().call({"set", vbar_slot(text), vbar.path()});
}

}  // namespace editors
