// Screenshots of both themes as the X server draws them, kept as test artefacts
// (build/artefacts/theme-<name>.xwd), with a few areas sampled for their theme colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/paths.hpp"
#include "tests/support/screen_dump.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::ScreenDump;
using corvane_test::WindowTest;

namespace {

class ThemeScreenshot : public WindowTest {
 protected:
  // The screen pixel a little inside the top-left corner of `w`.
  std::pair<int, int> inside(const tk::Widget& w) {
    int x = std::stoi(ip().call({"winfo", "rootx", w.path()}));
    int y = std::stoi(ip().call({"winfo", "rooty", w.path()}));
    return {x + 8, y + 40};
  }
};

TEST_F(ThemeScreenshot, BothThemesAreDrawnInTheirColours) {
  if (std::system("command -v xwd >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwd not installed";
  std::string dir = std::string(CORVANE_BUILD_DIR) + "/artefacts";
  std::filesystem::create_directories(dir);
  ip().call({"wm", "geometry", ".", "1150x700+0+0"});
  struct Case {
    const char *theme, *editor_bg, *output_bg;
  };
  for (const Case& c :
       {Case{"darkly", "#2b3035", "#212529"}, Case{"flatly", "#ffffff", "#f8f9fa"}}) {
    win().set_theme(c.theme);
    settle();
    ip().call({"update"});
    std::string file = dir + "/theme-" + c.theme + ".xwd";
    ASSERT_EQ(std::system(("xwd -root -silent -out '" + file + "'").c_str()), 0);
    ScreenDump dump(base::read_file(file));
    ASSERT_TRUE(dump.valid()) << file;
    auto [ex, ey] = inside(win().model_text);
    EXPECT_EQ(dump.pixel(ex, ey), c.editor_bg) << c.theme;
    auto [ox, oy] = inside(win().output_text);
    EXPECT_EQ(dump.pixel(ox, oy), c.output_bg) << c.theme;
  }
}

}  // namespace
