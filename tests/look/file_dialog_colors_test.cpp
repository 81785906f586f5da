// Tk's own file dialog, opened for real from File > Open Model..., lists the file names in the
// theme's text colour on the theme's field background: after a switch to the dark theme once
// the dialog exists, when it is first opened in the dark theme, after switching back and forth,
// and for a name whose selection moved on to another.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

// The relative luminance of a colour as the display resolves it.
double luminance(tk::Interp& ip, const std::string& colour) {
  const std::vector<std::string> rgb = tk::list_items(ip.call_obj({"winfo", "rgb", ".", colour}));
  double sum = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = std::stod(rgb.at(i)) / 65535.0;
    sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double contrast(tk::Interp& ip, const std::string& a, const std::string& b) {
  const double la = luminance(ip, a), lb = luminance(ip, b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the file list showed while it was open.
struct ListLook {
  std::string background;
  std::vector<std::string> names;       // the names listed
  std::vector<std::string> name_fills;  // the colour of each name that is not selected
};

class FileDialogColors : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* name : {"plan.mod", "diet.mod", "network.mod"})
      corvane_test::write_file(workspace_->path(name), "float x = 1;\n");
    // The fixture stands in for Tk's dialogs; this test wants Tk's own file dialog.
    ip().eval_constant("proc ::tk_getOpenFile {args} {::tk::dialog::file:: open {*}$args}");
  }

  void use_theme(const std::string& label, const std::string& theme) {
    ip().call({".menubar.settings.theme", "invoke", label});
    ASSERT_TRUE(pump_until([&] { return win().style.theme_use() == theme; }));
    ip().call({"update"});
    pump();
  }

  // Opens File > Open Model..., reads the list once it shows the names (after moving the
  // selection from the first name to the second when `move_selection`), and cancels it.
  ListLook look_at_open_list(bool move_selection) {
    ListLook look;
    int tries = 0;
    std::function<void()> read = [&] {
      std::string canvas;
      for (const std::string& list :
           tk::list_items(ip().call_obj({"info", "class", "instances", "::tk::IconList"})))
        canvas = ip().call({"set", ip().call({"info", "object", "namespace", list}) + "::canvas"});
      std::vector<std::string> items;
      if (!canvas.empty() && ip().call({"winfo", "ismapped", canvas}) == "1")
        for (const std::string& item : tk::list_items(ip().call_obj({canvas, "find", "all"})))
          if (ip().call({canvas, "type", item}) == "text") items.push_back(item);
      if (items.size() < 3 && ++tries < 1000) {
        ip().after(10, read);
        return;
      }
      if (!items.empty()) {
        if (move_selection) {
          const std::string list =
              ip().call({"winfo", "parent", ip().call({"winfo", "parent", canvas})});
          ip().call({list, "selection", "set", 0});
          ip().call({list, "selection", "clear", 0, "end"});
          ip().call({list, "selection", "set", 1});
        }
        look.background = ip().call({canvas, "cget", "-background"});
        for (const std::string& item : items) {
          look.names.push_back(ip().call({canvas, "itemcget", item, "-text"}));
          const std::string tags = ip().call({canvas, "gettags", item});
          if (tags.find("selectionText") == std::string::npos)
            look.name_fills.push_back(ip().call({canvas, "itemcget", item, "-fill"}));
        }
      }
      ip().call({"set", "::tk::Priv(selectFilePath)", ""});  // Cancel
    };
    ip().after(10, read);
    menu_invoke("File", "Open Model...");
    return look;
  }

  // The names are listed in the editor's text colour on its background, and readable.
  void expect_readable(const ListLook& look) {
    ASSERT_FALSE(look.names.empty()) << "the dialog listed nothing";
    const std::string bg = win().model_text.cget("-background");
    const std::string fg = win().model_text.cget("-foreground");
    EXPECT_EQ(look.background, bg);
    for (const std::string& fill : look.name_fills) {
      EXPECT_EQ(fill, fg);
      EXPECT_GE(contrast(ip(), fill, look.background), 4.5) << fill << " on " << look.background;
    }
  }
};

TEST_F(FileDialogColors, TheFileNamesAreReadableInEitherThemeHoweverItWasSwitched) {
  struct Step {
    const char* name;
    const char* theme_label;  // an entry of Settings > Theme
    const char* theme;
    bool move_selection;
  };
  // One window: the first opening makes the dialog, later ones reuse it after a switch.
  const Step steps[] = {
      {"first opened in the dark theme", "Dark (Darkly)", "darkly", false},
      {"back to the light theme", "Light (Flatly)", "flatly", false},
      {"dark again, the selection moved on", "Dark (Darkly)", "darkly", true},
      {"light again, the selection moved on", "Light (Flatly)", "flatly", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    use_theme(step.theme_label, step.theme);
    expect_readable(look_at_open_list(step.move_selection));
  }
}

TEST_F(FileDialogColors, AListOpenedInTheLightThemeFollowsASwitchToTheDarkOne) {
  expect_readable(look_at_open_list(false));
  use_theme("Dark (Darkly)", "darkly");
  expect_readable(look_at_open_list(false));
}

}  // namespace
