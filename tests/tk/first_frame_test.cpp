// Fonts kept loaded while a window is first built and shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace {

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
