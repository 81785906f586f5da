#include "shell/class_keys.hpp"

#include "tk/widget.hpp"

namespace shell {

namespace {

// A binding script that does nothing, yet is one: an empty script would remove the binding.
const char* const kIgnoreKey = "# the window's shortcut takes this key";

}  // namespace

void quiet_text_class_shortcut_keys(tk::Interp& ip, const std::vector<std::string>& modifiers,
                                    const std::vector<std::string>& letters) {
  for (const std::string& modifier : modifiers) {
    for (const std::string& letter : letters)
      ip.call({"bind", "Text", "<" + modifier + "-" + letter + ">", kIgnoreKey});
  }
  ip.call({"bind", "Text", "<Control-o>", kIgnoreKey});
}

void bind_select_all_keys(tk::Interp& ip) {
  ip.bind("Text", "<Control-a>",
          [&ip](const std::vector<std::string>& args) {
            tk::Widget text(ip, args.at(0));
            text.call({"tag", "add", "sel", "1.0", "end"});
            text.call({"mark", "set", "insert", "1.0"});
            text.call({"see", "insert"});
            return std::string("break");
          },
          {"%W"});
  for (const char* entry_class : {"TEntry", "Entry"})
    ip.bind(entry_class, "<Control-a>",
            [&ip](const std::vector<std::string>& args) {
              tk::Widget entry(ip, args.at(0));
              entry.call({"selection", "range", 0, "end"});
              entry.call({"icursor", "end"});
              return std::string("break");
            },
            {"%W"});
}

}  // namespace shell
