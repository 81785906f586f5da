// The main window at the sizes people use, in both themes and at the largest font size: no
// heading, label or button of the window is cut off. Each case is kept as a screenshot
// (build/artefacts/layout-<width>x<height>-font<size>-<theme>.xwd). The status bar's
// message, which shortens itself, is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/screen_dump.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

using corvane_test::WindowTest;

class LayoutSizes : public WindowTest {
 protected:
  // The labels, buttons and check buttons of the main window that are shown narrower than
  // their text asks, as "path: shown < asked" lines.
  std::vector<std::string> cut_off() {
    std::vector<std::string> out;
    std::vector<std::string> status;
    for (const tk::Widget& label : win().status_bar_labels) status.push_back(label.path());
    std::function<void(const std::string&)> visit = [&](const std::string& path) {
      auto children = tk::list_elements(ip().call_obj({"winfo", "children", path}));
      for (const tk::Obj& child_obj : children ? *children : std::vector<tk::Obj>{}) {
        const std::string child = child_obj.str();
        const std::string cls = ip().call({"winfo", "class", child});
        if (cls == "Menu" || ip().call({"winfo", "toplevel", child}) != ".") continue;
        bool text_widget = cls == "TLabel" || cls == "TButton" || cls == "TCheckbutton" ||
                           cls == "Label" || cls == "Button";
        bool in_status = std::find(status.begin(), status.end(), child) != status.end();
        if (text_widget && !in_status && ip().call({"winfo", "ismapped", child}) == "1") {
          int asked = std::stoi(ip().call({"winfo", "reqwidth", child}));
          int shown = std::stoi(ip().call({"winfo", "width", child}));
          if (shown < asked)
            out.push_back(child + ": " + std::to_string(shown) + " < " + std::to_string(asked));
        }
        visit(child);
      }
    };
    visit(".");
    return out;
  }
};

TEST_F(LayoutSizes, NothingIsCutOffAtUsualSizesInEitherTheme) {
  struct Case {
    int width, height, font;
  };
  // The longest texts the composer shows: the Ask heading and a pending revision of both files.
  win()._set_genai_panel_mode("ask");
  win()._set_pending_genai_revisions(Json{{"revised_model", "param m;\n"},
                                          {"revised_data", "m = 2;\n"},
                                          {"current_model", "param n;\n"},
                                          {"current_data", "n = 1;\n"}});
  if (win()._genai_diff_preview_window.exists())
    ip().call({"wm", "withdraw", win()._genai_diff_preview_window.path()});
  for (const Case& c :
       {Case{1024, 700, 12}, Case{1400, 900, 12}, Case{1024, 700, 16}, Case{1400, 900, 16}}) {
    for (const char* theme : {"flatly", "darkly"}) {
      const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "-font" +
                               std::to_string(c.font) + "-" + theme;
      win()._change_font_size(c.font);
      win().set_theme(theme);
      ip().call({"wm", "geometry", ".",
                 std::to_string(c.width) + "x" + std::to_string(c.height) + "+0+0"});
      ip().call({"update"});
      settle();
      ip().call({"update"});
      EXPECT_EQ(cut_off(), std::vector<std::string>{}) << name;
      // The editors keep most of the row: a side panel never takes more than the editors.
      const int editors = std::stoi(ip().call({"winfo", "width", win().editor_notebook.path()}));
      const int composer = std::stoi(ip().call({"winfo", "width", win().genai_panel.path()}));
      EXPECT_GT(editors, composer) << name;
      if (corvane_test::have_xwd()) {
        ip().call({"raise", "."});
        ip().call({"update"});
        EXPECT_TRUE(corvane_test::dump_window("root", "layout-" + name).valid()) << name;
      }
    }
  }
}

}  // namespace
