#pragma once
// A ttk style layout as a tree of elements, read from and written to the form ttk uses.
// VUZOVU::_strip_focus_from_ttk_layout rewrites it without its focus elements.
#include <string>
#include <utility>
#include <vector>

#include "tk/obj.hpp"

namespace look {

struct TtkLayoutElement;
using TtkLayout = std::vector<TtkLayoutElement>;

struct TtkLayoutElement {
  std::string name;  // e.g. "Button.focus"
  // Placement options other than the children, in their order, e.g. {"-sticky", "nswe"}.
  std::vector<std::pair<std::string, std::string>> options;
  TtkLayout children;  // the nested layout ("-children"); empty when it has none
  bool operator==(const TtkLayoutElement&) const = default;
};

// Whether an element draws the focus ring: its name in lower case is "focus" or ends with
// ".focus".
bool is_focus_element(const std::string& name);

// Reads the form `ttk::style layout` gives: an element name, then its "-option value" pairs,
// then the next name. Throws base::Error ("ValueError") on anything else.
TtkLayout parse_ttk_layout(const tk::Obj& layout);
tk::Obj ttk_layout_obj(const TtkLayout& layout);

}  // namespace look
