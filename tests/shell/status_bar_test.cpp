// The status bar's segments keep their places however long a text gets: a syntax message
// for a 30,000-character line and a long status message are clipped, never pushing "Ready",
// the caret, solver and GenAI segments out of the window, at the default width and narrower;
// and the message keeps the width of its text while the syntax segment gives way.
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "highlight/syntax_message.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

using corvane_test::WindowTest;

class StatusBar : public WindowTest {
 protected:
  int number(const std::string& what, const tk::Widget& w) {
    return std::stoi(ip().call({"winfo", what, w.path()}));
  }
  // Every segment lies wholly inside the bar, in segment order, and the message segment has
  // room for "Ready" at least. The syntax segment alone may have given all its room away.
  void expect_all_in_view() {
    ip().call({"update"});
    const int bar_width = number("width", win().status_bar);
    int previous_end = 0;
    for (size_t i = 0; i < win().status_bar_labels.size(); ++i) {
      SCOPED_TRACE("segment " + std::to_string(i));
      const tk::Widget& label = win().status_bar_labels[i];
      if (i == 1 && number("ismapped", label) == 0) continue;
      EXPECT_EQ(number("ismapped", label), 1);
      const int x = number("x", label), width = number("width", label);
      EXPECT_GE(x, previous_end);
      EXPECT_LE(x + width, bar_width);
      previous_end = x + width;
    }
    EXPECT_GE(number("width", win().status_bar_labels[0]), text_width("Ready"));
  }
  // The width of `text` in the message segment's font.
  int text_width(const std::string& text) {
    std::string font = ip().call({"ttk::style", "lookup", "StatusBar.TLabel", "-font"});
    if (font.empty()) font = "TkDefaultFont";
    return std::stoi(ip().call({"font", "measure", font, text}));
  }
  // Puts a syntax error on a 30,000-character line of the model and the caret on it.
  void show_long_syntax_message() {
    const std::string line = "dvar float+ " + std::string(30000, 'a') + " b;";
    set_text(win().model_text, "float y = 2;\n" + line + "\n");
    win().highlight(win().model_text);
    win().model_text.call({"mark", "set", "insert", "2.5"});
    win()._update_caret_position(win().model_text);
  }
};

TEST_F(StatusBar, LongTextsAreCutAndNoSegmentLeavesTheWindow) {
  pump_until([&] { return ip().call({"winfo", "ismapped", "."}) == "1"; });
  // The parser's message names the 30,000-character declaration in full, and the segment
  // shows it without its hint, uncut: the bar clips it.
  show_long_syntax_message();
  ASSERT_TRUE(win()._last_syntax_error);
  ASSERT_GT(base::length(*win()._last_syntax_error), 30000u);
  EXPECT_EQ(win().status_syntax_var.get(), highlight::strip_hint(win()._last_syntax_error));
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

TEST_F(StatusBar, TheMessageKeepsItsTextBesideALongSyntaxMessage) {
  pump_until([&] { return ip().call({"winfo", "ismapped", "."}) == "1"; });
  show_long_syntax_message();
  const std::string message = "Error running model: the data file defines no value for cap";
  win().status_var.set(message);
  struct Case {
    const char* name;
    const char* geometry;
    const char* font_size;  // an entry of Settings > Font Size
  };
  const Case cases[] = {
      {"small window", "1024x700", "Medium (12)"},
      {"large window", "1400x900", "Medium (12)"},
      {"small window, large font", "1024x700", "Extra Large (16)"},
      {"large window, large font", "1400x900", "Extra Large (16)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ip().call({".menubar.settings.font_size", "invoke", c.font_size});
    ip().call({"wm", "geometry", ".", c.geometry});
    ASSERT_TRUE(pump_until([&] {
      ip().call({"update"});
      return ip().call({"winfo", "width", "."}) == std::string(c.geometry).substr(0, 4);
    }));
    EXPECT_GE(number("width", win().status_bar_labels[0]), text_width(message));
    const tk::Widget& syntax = win().status_bar_labels[1];
    EXPECT_LT(number("width", syntax), number("reqwidth", syntax)) << "the syntax text is clipped";
    expect_all_in_view();
  }
}

}  // namespace
