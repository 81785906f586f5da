// The status bar's segments keep their places however long a text gets: a syntax message
// for a 30,000-character line and a long status message are cut, never pushing "Ready", the
// caret, solver and GenAI segments out of the window, at the default width and narrower.
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

using corvane_test::WindowTest;

class StatusBar : public WindowTest {
 protected:
  int number(const std::string& what, const tk::Widget& w) {
    return std::stoi(ip().call({"winfo", what, w.path()}));
  }
  // Every segment lies wholly inside the bar, in segment order, and the message segment has
  // room for "Ready" at least.
  void expect_all_in_view() {
    ip().call({"update"});
    const int bar_width = number("width", win().status_bar);
    int previous_end = 0;
    for (size_t i = 0; i < win().status_bar_labels.size(); ++i) {
      SCOPED_TRACE("segment " + std::to_string(i));
      const tk::Widget& label = win().status_bar_labels[i];
      const int x = number("x", label), width = number("width", label);
      EXPECT_GE(x, previous_end);
      EXPECT_LE(x + width, bar_width);
      previous_end = x + width;
    }
    const int ready = std::stoi(ip().call({"font", "measure", "TkDefaultFont", "Ready"}));
    EXPECT_GE(number("width", win().status_bar_labels[0]), ready);
  }
};

TEST_F(StatusBar, LongTextsAreCutAndNoSegmentLeavesTheWindow) {
  pump_until([&] { return ip().call({"winfo", "ismapped", "."}) == "1"; });
  // The parser's message names the 30,000-character declaration in full.
  const std::string line = "dvar float+ " + std::string(30000, 'a') + " b;";
  set_text(win().model_text, "float y = 2;\n" + line + "\n");
  win().highlight(win().model_text);
  win().model_text.call({"mark", "set", "insert", "2.5"});
  win()._update_caret_position(win().model_text);
  ASSERT_TRUE(win()._last_syntax_error);
  ASSERT_GT(base::length(*win()._last_syntax_error), 30000u);
  const std::string shown = win().status_syntax_var.get();
  EXPECT_EQ(shown.rfind(win()._last_syntax_error->substr(0, 20), 0), 0u) << shown;
  EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
  EXPECT_LE(base::length(shown), 120u);
  EXPECT_EQ(win().status_caret_var.get(), "Ln 2, Col 5");
  expect_all_in_view();

  win().status_var.set("Error: " + std::string(3000, 'x'));
  expect_all_in_view();
  for (const char* width : {"900", "700", "500"}) {
    SCOPED_TRACE(width);
    ip().call({"wm", "geometry", ".", std::string(width) + "x700"});
    expect_all_in_view();
  }
  win().status_var.set("");
  EXPECT_EQ(win().status_var.get(), "Ready");
  expect_all_in_view();
}

}  // namespace
