// Fonts kept loaded and input methods held off while a window is first built and shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace {

bool input_methods_on(tk::Interp& ip) {
  return ip.call({"tk", "useinputmethods"}) == "1";
}

// A window with a text widget, built with input methods held off.
struct HeldWindow {
  tk::Interp ip;
  tk::Widget text;
  explicit HeldWindow(int at_most_ms) : text(tk::make(ip, "text", ".t")) {
    ip.call({"pack", ".t"});
    ip.hold_input_methods(at_most_ms);
  }
};

TEST(FirstFrame, InputMethodsComeOnWithTheFirstInput) {
  struct Case {
    const char* name;
    std::vector<std::vector<tk::Obj>> input;
  };
  const std::vector<Case> cases = {
      {"focus", {{"focus", "-force", ".t"}}},
      {"key", {{"event", "generate", ".t", "<KeyPress>", "-keysym", "a"}}},
      {"button", {{"event", "generate", ".t", "<ButtonPress-1>", "-x", 5, "-y", 5}}},
  };
  {
    tk::Interp probe;
    if (!input_methods_on(probe)) GTEST_SKIP() << "no input method on this display";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldWindow w(600000);  // the bound never comes into play here
    EXPECT_FALSE(input_methods_on(w.ip));
    ASSERT_TRUE(w.ip.pump_until([&] { return w.ip.call({"winfo", "ismapped", ".t"}) == "1"; }));
    w.ip.pump_pending();
    EXPECT_FALSE(input_methods_on(w.ip)) << "on before any input";
    for (const auto& words : c.input) w.ip.call(words);
    EXPECT_TRUE(w.ip.pump_until([&] { return input_methods_on(w.ip); }, 10000));
  }
}

TEST(FirstFrame, InputMethodsComeOnByThemselvesSoonAfterTheFirstMap) {
  {
    tk::Interp probe;
    if (!input_methods_on(probe)) GTEST_SKIP() << "no input method on this display";
  }
  HeldWindow w(50);
  // Held through the build, however long it takes: the bound counts from the first map.
  w.ip.call({"after", "200"});
  EXPECT_FALSE(input_methods_on(w.ip));
  EXPECT_TRUE(w.ip.pump_until([&] { return input_methods_on(w.ip); }, 10000));
  EXPECT_EQ(w.ip.call({"winfo", "ismapped", "."}), "1");
  EXPECT_EQ(w.ip.pending_timers(), 0u);
}

TEST(FirstFrame, AHeldFontFollowsItsNamedFontAndGoesWithTheWindow) {
  // Ends: the root window destroyed first (the user closed it), or left to the interpreter.
  for (bool destroy_first : {true, false}) {
    SCOPED_TRACE(destroy_first ? "root destroyed first" : "interpreter ends it");
    tk::Interp ip;
    ip.keep_font_loaded("TkFixedFont");
    ip.keep_font_loaded("TkDefaultFont");
    tk::Widget before = tk::make(ip, "text", ".before", {"-font", "TkFixedFont"});
    before.call({"insert", "end", "x"});
    ip.call({"destroy", before.path()});
    int small = std::stoi(ip.call({"font", "metrics", "TkFixedFont", "-linespace"}));
    ip.call({"font", "configure", "TkFixedFont", "-size", 30});
    tk::Widget after = tk::make(ip, "text", ".after", {"-font", "TkFixedFont", "-height", 1});
    ip.call({"pack", after.path()});
    ip.call({"update", "idletasks"});
    int large = std::stoi(ip.call({"font", "metrics", "TkFixedFont", "-linespace"}));
    EXPECT_GT(large, small);
    EXPECT_GE(std::stoi(ip.call({"winfo", "reqheight", after.path()})), large);
    if (destroy_first) ip.call({"destroy", "."});
  }
  // A later window loads the fonts afresh.
  tk::Interp again;
  EXPECT_FALSE(again.call({"font", "actual", "TkFixedFont", "-family"}).empty());
}

}  // namespace
