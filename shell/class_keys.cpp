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
}

}  // namespace shell
