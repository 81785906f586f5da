/*
 * Reads a ttk style layout, a flat list of element names each followed by its "-option value"
 * pairs, into a tree of TtkLayoutElement, and writes such a tree back to that list form. A
 * "-children" value is parsed recursively into the element's own children rather than kept as an
 * option. LookPart::_strip_focus_from_ttk_layout walks the tree with is_focus_element and rebuilds
 * it without focus elements, so its result can go back through ttk_layout_obj.
 */
#include "look/ttk_layout.hpp"

#include <algorithm>
#include <cctype>

#include "base/error.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace look {

bool is_focus_element(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string suffix = ".focus";
  // "Focus" and "Button.FOCUS" match, but "xfocus" and ".focus" alone do not: the suffix needs at
  // least one character before its dot.
  return lower == "focus" ||
         (lower.size() > suffix.size() &&
          lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0);
}

TtkLayout parse_ttk_layout(const tk::Obj& layout) {
  auto items = tk::list_elements(layout);
  if (!items) throw base::Error("ValueError", "a ttk layout must be a list");
  TtkLayout result;
  size_t i = 0;
  while (i < items->size()) {
    TtkLayoutElement element{(*items)[i++].str(), {}, {}};
    if (element.name.empty() || element.name[0] == '-')
      throw base::Error("ValueError",
                        "expected an element name in a ttk layout, found \"" + element.name + "\"");
    // Every word starting with "-" is a key and the word after it is its value, so a value that
    // itself starts with "-" is still taken as a value; the first later word without "-" begins
    // the next element.
    while (i < items->size() && (*items)[i].str().starts_with("-")) {
      std::string key = (*items)[i++].str();
      if (i == items->size())
        throw base::Error("ValueError", "ttk layout option " + key + " has no value");
      // E.g. {Button.border -sticky nswe -children {Button.label}} gives one element with one
      // option and one child.
      if (key == "-children")
        element.children = parse_ttk_layout((*items)[i++]);
      else
        element.options.emplace_back(key, (*items)[i++].str());
    }
    result.push_back(std::move(element));
  }
  return result;
}

tk::Obj ttk_layout_obj(const TtkLayout& layout) {
  std::vector<tk::Obj> words;
  for (const TtkLayoutElement& element : layout) {
    words.emplace_back(element.name);
    for (const auto& [key, value] : element.options) {
      words.emplace_back(key);
      words.emplace_back(value);
    }
    // Children are written after all options and left out when empty, so a "-children" that came
    // before options in the parsed text moves to the end.
    if (!element.children.empty()) {
      words.emplace_back("-children");
      words.push_back(ttk_layout_obj(element.children));
    }
  }
  return tk::Obj(words);
}

}  // namespace look

// Buttons whose style gets the result draw no dotted focus ring. A removed element's children
// take its place, in their order; every other element keeps its options, order and nesting.
look::TtkLayout LookPart::_strip_focus_from_ttk_layout(const look::TtkLayout& layout) {
  using look::TtkLayout, look::TtkLayoutElement;
  TtkLayout result;
  for (const TtkLayoutElement& element : layout) {
    if (look::is_focus_element(element.name)) {
      // The children are stripped too before they are spliced in, so nested focus elements also
      // vanish.
      for (TtkLayoutElement& child : _strip_focus_from_ttk_layout(element.children))
        result.push_back(std::move(child));
      continue;
    }
    TtkLayoutElement copy{element.name, element.options,
                          _strip_focus_from_ttk_layout(element.children)};
    result.push_back(std::move(copy));
  }
  return result;
}
