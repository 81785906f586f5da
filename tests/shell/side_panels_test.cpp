#include <gtest/gtest.h>

#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

class SidePanels : public WindowTest {
 protected:
  int width(const tk::Widget& w) { return std::stoi(ip().call({"winfo", "width", w.path()})); }
  void update_layout() {
    ip().call({"update"});
    pump();
  }
};

TEST_F(SidePanels, StartUpGivesBothSidePanelsThreeHundredPixels) {
  ASSERT_TRUE(pump_until(
      [&] { return width(win().genai_panel) == 300 && width(win().genai_sessions_panel) == 300; }));
  EXPECT_TRUE(win()._initial_main_pane_ratio_applied);
}

TEST_F(SidePanels, SashDragOnOneRowIsMirroredOnTheOther) {
  // The start-up passes re-apply 300 pixels until they stop; drag after they have.
  ASSERT_TRUE(settle());
  update_layout();
  int row = width(win().top_row_paned);
  win().top_row_paned.call({"sash", "place", 0, row - 350 - 6, 0});
  win()._sync_side_panel_width_from_top();
  update_layout();
  EXPECT_EQ(win()._side_panel_width, 350);
  EXPECT_EQ(width(win().genai_sessions_panel), 350);

  // Too small widths change nothing.
  for (int w : {1, 0, -5}) win()._sync_side_panel_width(w);
  EXPECT_EQ(win()._side_panel_width, 350);
}

TEST_F(SidePanels, LeftPaneKeepsTwoHundredPixels) {
  // A start-up pass that ran after the resize below would place the sash again.
  ASSERT_TRUE(settle());
  ip().call({"wm", "geometry", ".", "460x500"});
  update_layout();
  win()._sync_side_panel_width(300);
  update_layout();
  EXPECT_EQ(win().bottom_row_paned.call({"sash", "coord", 0}).substr(0, 4), "200 ");
  EXPECT_EQ(win()._side_panel_width, 300);
}

TEST_F(SidePanels, ResizeEventsOfInnerWidgetsArmNoTimer) {
  // The window's first mapping arms a resize timer of its own; on a busy machine it is still
  // pending (or its <Configure> still to come) when the window has been built.
  ASSERT_TRUE(settle());
  win()._on_window_resize(win().model_text.path());
  EXPECT_FALSE(win()._panel_resize_after_id);
  win()._on_window_resize(".");
  auto first = win()._panel_resize_after_id;
  win()._on_window_resize(".");
  ASSERT_TRUE(win()._panel_resize_after_id);
  EXPECT_FALSE(ip().timer_pending(*first));
  EXPECT_TRUE(pump_until([&] { return !win()._panel_resize_after_id; }));
}

}  // namespace
