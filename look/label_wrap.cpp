// Labels that wrap at the width of the panel holding them.
#include "look/label_wrap.hpp"

#include <algorithm>

namespace look {

void wrap_label_to(tk::Interp& ip, const tk::Widget& label, const tk::Widget& container,
                   int margin) {
  ip.bind(
      container.path(), "<Configure>",
      [label, margin](const std::vector<std::string>& fields) {
        // A label destroyed before its container simply stops following it.
        if (!label.exists()) return std::string();
        // A container not laid out yet (1 pixel wide) says nothing about the room there is.
        int width = std::stoi(fields.at(0));
        if (width > 1) label.configure({"-wraplength", std::max(1, width - margin)});
        return std::string();
      },
      {"%w"}, true);
}

}  // namespace look
