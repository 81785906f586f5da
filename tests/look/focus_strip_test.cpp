// Focus-ring removal over layout trees, without an interpreter.
#include <gtest/gtest.h>

#include "velda/velda_ide_bootstrap.hpp"

namespace {

using look::TtkLayout;
using look::TtkLayoutElement;

// Takes name, children and options in that order, and reorders them into the struct's name,
// options, children member order.
TtkLayoutElement el(std::string name, TtkLayout children = {},
                    std::vector<std::pair<std::string, std::string>> options = {}) {
  return TtkLayoutElement{std::move(name), std::move(options), std::move(children)};
}

// Thin wrapper so each table row reads as strip(in) against its expected tree.
TtkLayout strip(const TtkLayout& layout) {
  return VUZOVU::_strip_focus_from_ttk_layout(layout);
}

// Per the table, an element named "focus" or ending in ".focus", in any letter case, is removed
// and its children take its place in their order. A childless one simply vanishes, and nested ones
// are both unwrapped. Names like "focused", "focus.label", "xfocus" or "a.focusx" are kept.
TEST(FocusStrip, TableOfLayouts) {
  struct Case {
    const char* name;
    TtkLayout in, out;
  };
  const TtkLayoutElement label = el("Button.label", {}, {{"-sticky", "nswe"}});
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"button: border holds the padding directly",
       {el("Button.border",
           {el("Button.focus", {el("Button.padding", {label}, {{"-sticky", "nswe"}})},
               {{"-sticky", "nswe"}})},
           {{"-sticky", "nswe"}, {"-border", "1"}})},
       {el("Button.border", {el("Button.padding", {label}, {{"-sticky", "nswe"}})},
           {{"-sticky", "nswe"}, {"-border", "1"}})}},
      {"focus without children leaves nothing",
       {el("a"), el("focus"), el("b")},
       {el("a"), el("b")}},
      {"any case", {el("FOCUS", {label}), el("x.Focus", {el("y")})}, {label, el("y")}},
      {"*.focus at depth",
       {el("a", {el("b", {el("Button.focus", {el("c")})})})},
       {el("a", {el("b", {el("c")})})}},
      {"nested focus elements both go",
       {el("outer.focus", {el("inner.focus", {el("deep1"), el("deep2")})})},
       {el("deep1"), el("deep2")}},
      {"two children keep their place and order",
       {el("left"), el("Button.focus", {el("c1"), el("c2")}), el("right")},
       {el("left"), el("c1"), el("c2"), el("right")}},
      {"names that only look like focus stay",
       {el("focused"), el("focus.label"), el("xfocus"), el("a.focusx")},
       {el("focused"), el("focus.label"), el("xfocus"), el("a.focusx")}},
  };
  for (const Case& c : cases) EXPECT_EQ(strip(c.in), c.out) << c.name;
}

// The result first equals the input. Changing a nested name and clearing options on the result
// must then leave the input equal to its earlier copy, so the result shares no element with the
// argument.
TEST(FocusStrip, ResultIsANewTreeAndTheArgumentStaysUntouched) {
  TtkLayout in = {el("Button.border", {el("Button.label")}, {{"-sticky", "nswe"}})};
  const TtkLayout copy = in;
  TtkLayout out = strip(in);
  ASSERT_EQ(out, in);
  out[0].children[0].name = "changed";
  out[0].options.clear();
  EXPECT_EQ(in, copy);
}

}  // namespace
