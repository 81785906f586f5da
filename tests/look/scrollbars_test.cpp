// The themed scrollbar swap, the classic scrollbar colours and the auto-hiding scrollbar in a
// real window.
#include <gtest/gtest.h>

#include "editors/scrolled_text.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

// Shorthands for winfo queries on the fixture's interpreter; manager gives an empty string for a
// widget no geometry manager holds.
class Scrollbars : public WindowTest {
 protected:
  std::string widget_class(const tk::Widget& w) { return ip().call({"winfo", "class", w.path()}); }
  std::string manager(const tk::Widget& w) { return ip().call({"winfo", "manager", w.path()}); }
  bool exists(const std::string& path) { return ip().call({"winfo", "exists", path}) == "1"; }
  tk::Widget make(const std::string& command, const std::string& path,
                  const std::vector<tk::Obj>& options = {}) {
    return tk::make(ip(), command, path, options);
  }
};

// For each text area, the frame's classic ".vbar" is gone. A ttk scrollbar is packed inside the
// text widget itself, and its -command scrolls that text.
TEST_F(Scrollbars, TextAreasCarryAThemedScrollbarInsideThem) {
  for (const tk::Widget* text : {&win().model_text, &win().data_text, &win().output_text}) {
    tk::Widget vbar = editors::text_vbar(*text);
    ASSERT_FALSE(vbar.empty()) << text->path();
    EXPECT_EQ(widget_class(vbar), "TScrollbar");
    EXPECT_EQ(ip().call({"winfo", "parent", vbar.path()}), text->path());
    EXPECT_EQ(manager(vbar), "pack");
    EXPECT_FALSE(exists(editors::scrolled_frame(*text).path() + ".vbar")) << "classic one left";
    EXPECT_EQ(vbar.cget("-command"), text->path() + " yview");
  }
  // The editors feed their scrollbar; the swapped scrollbar follows the view.
  tk::Widget vbar = editors::text_vbar(win().model_text);
  // The text feeds the swapped bar. After 500 lines and an update, the bar's fraction no longer
  // reads the full view "0.0 1.0".
  EXPECT_EQ(win().model_text.cget("-yscrollcommand"), vbar.path() + " set");
  std::string lines;
  for (int i = 0; i < 500; ++i) lines += "line\n";
  set_text(win().model_text, lines);
  ip().call({"update"});
  EXPECT_NE(vbar.call({"get"}), "0.0 1.0");
}

// A second swap on an already swapped text keeps the same bar and leaves it alive.
TEST_F(Scrollbars, SwapHappensOnceAndSkipsWhatItCannotSwap) {
  tk::Widget vbar = editors::text_vbar(win().model_text);
  win()._replace_scrolled_text_vbar(win().model_text);
  EXPECT_EQ(editors::text_vbar(win().model_text), vbar);
  EXPECT_TRUE(vbar.exists());

  // An empty widget, and a text built without a scrolled frame, are passed over: text_vbar stays
  // empty and the text gains no child.
  win()._replace_scrolled_text_vbar(tk::Widget());  // none
  tk::Widget plain = make("text", ".plain_text");   // built without a scrollbar
  win()._replace_scrolled_text_vbar(plain);
  EXPECT_TRUE(editors::text_vbar(plain).empty());
  EXPECT_EQ(ip().call({"winfo", "children", plain.path()}), "");

  // After the scrolled text is destroyed, the swap leaves everything alone, so text_vbar still
  // reports the classic bar it had before.
  tk::Widget gone = editors::make_scrolled_text(ip(), ".", {});
  tk::Widget classic = editors::text_vbar(gone);
  ip().call({"destroy", gone.path()});
  win()._replace_scrolled_text_vbar(gone);
  EXPECT_EQ(editors::text_vbar(gone), classic);
}

// A 12-line, 40-column text must ask for the same height before and after its bar moves inside it.
// update idletasks makes reqheight current each time.
TEST_F(Scrollbars, SwappedTextKeepsTheSizeItAsksFor) {
  tk::Widget text = editors::make_scrolled_text(ip(), ".", {"-height", 12, "-width", 40});
  ip().call({"update", "idletasks"});
  std::string before = ip().call({"winfo", "reqheight", text.path()});
  win()._replace_scrolled_text_vbar(text);
  ip().call({"update", "idletasks"});
  EXPECT_EQ(ip().call({"winfo", "reqheight", text.path()}), before);
}

// Four colours in, ten options out: flat and borderless settings are added, and the border colour
// fills both highlight options.
TEST_F(Scrollbars, ClassicScrollbarTakesTheTenOptions) {
  tk::Widget classic = make("scrollbar", ".classic");
  win()._configure_tk_scrollbar(classic, {.thumb_bg = "#111111",
                                          .active_bg = "#222222",
                                          .trough_bg = "#333333",
                                          .border_color = "#444444"});
  const std::pair<const char*, const char*> expected[] = {{"-bg", "#111111"},
                                                          {"-activebackground", "#222222"},
                                                          {"-troughcolor", "#333333"},
                                                          {"-relief", "flat"},
                                                          {"-bd", "0"},
                                                          {"-highlightthickness", "0"},
                                                          {"-highlightbackground", "#444444"},
                                                          {"-highlightcolor", "#444444"},
                                                          {"-elementborderwidth", "0"},
                                                          {"-activerelief", "flat"}};
  for (auto [option, value] : expected) EXPECT_EQ(classic.cget(option), value) << option;

  // A themed scrollbar, none and a destroyed one: nothing changes and nothing is raised.
  tk::Widget themed = make("ttk::scrollbar", ".themed");
  std::string style = themed.cget("-style");
  // The braced values fill the same four fields in order: thumb, active, trough, border.
  win()._configure_tk_scrollbar(themed, {"#111111", "#222222", "#333333", "#444444"});
  EXPECT_EQ(themed.cget("-style"), style);
  win()._configure_tk_scrollbar(tk::Widget(), {"#111111", "#222222", "#333333", "#444444"});
  ip().call({"destroy", classic.path()});
  win()._configure_tk_scrollbar(classic, {"#111111", "#222222", "#333333", "#444444"});
}

// The sessions history bar starts unmanaged. Forty sessions started through _clear_output overflow
// the rows, and the bar is gridded again.
TEST_F(Scrollbars, HistoryScrollbarHidesUntilTheRowsOverflow) {
  tk::Widget bar(ip(), win().sessions_surface.path() + ".vbar");
  ASSERT_TRUE(pump_until([&] { return manager(bar).empty(); }));
  for (int i = 0; i < 40; ++i) win()._clear_output("Session " + std::to_string(i));
  ASSERT_TRUE(pump_until([&] {
    ip().call({"update"});
    return manager(bar) == "grid";
  }));
  // Back in its own grid cell.
  std::string info = ip().call({"grid", "info", bar.path()});
  // The checks expect column 1, stretched north-south beside the rows.
  EXPECT_NE(info.find("-column 1"), std::string::npos) << info;
  EXPECT_NE(info.find("-sticky ns"), std::string::npos) << info;
}

// A 5-line text starts empty and fully in view, so binding first hides the bar (toggle 1). Fifty
// lines then overflow it, and the second toggle packs the bar again.
TEST_F(Scrollbars, PackedScrollbarShowsAndHidesWithOneToggleEachTime) {
  make("toplevel", ".t");
  tk::Widget frame = make("frame", ".t.box");
  tk::Widget text = make("text", ".t.box.text", {"-height", 5});
  tk::Widget bar =
      make("ttk::scrollbar", ".t.box.bar", {"-command", tk::list({".t.box.text", "yview"})});
  ip().call({"pack", bar.path(), "-side", "left", "-fill", "y", "-padx", 3});
  ip().call({"pack", text.path(), "-side", "left"});
  ip().call({"pack", frame.path()});
  ip().call({"update"});  // laid out: the empty text shows all of its content
  int toggles = 0;
  // The callback counts toggles. The first comes without any edit, because the bar counts as shown
  // when bound.
  win()._bind_autohide_vertical_scrollbar(text, bar, [&] { ++toggles; });
  ASSERT_TRUE(pump_until([&] { return toggles == 1; }));
  EXPECT_EQ(manager(bar), "");

  std::string lines;
  for (int i = 0; i < 50; ++i) lines += "line\n";
  text.call({"insert", "end", lines});
  ASSERT_TRUE(pump_until([&] {
    ip().call({"update"});
    return toggles == 2;
  }));
  EXPECT_EQ(manager(bar), "pack");
  std::string info = ip().call({"pack", "info", bar.path()});
  EXPECT_NE(info.find("-side left"), std::string::npos) << info;
  EXPECT_NE(info.find("-fill y"), std::string::npos) << info;
  // The original -padx 3 is not restored, so pack info reports -padx 0.
  EXPECT_NE(info.find("-padx 0"), std::string::npos) << info;  // side and fill alone

  // Scrolling while shown changes nothing but the slider.
  text.call({"yview", "moveto", 0.5});
  ip().call({"update"});
  settle();
  EXPECT_EQ(toggles, 2);
  EXPECT_NE(bar.call({"get"}).substr(0, 3), "0.0");
}

// This bar was never packed, gridded or placed, so it has no spot to return to. It stays
// unmanaged, though each toggle still calls back.
TEST_F(Scrollbars, UnplacedScrollbarIsNeverPlacedButStillToggles) {
  make("toplevel", ".t");
  tk::Widget text = make("text", ".t.loose_text", {"-height", 3});
  tk::Widget bar = make("ttk::scrollbar", ".t.loose_bar");
  ip().call({"pack", text.path()});
  ip().call({"update"});  // laid out: the empty text shows all of its content
  int toggles = 0;
  win()._bind_autohide_vertical_scrollbar(text, bar, [&] { ++toggles; });
  ASSERT_TRUE(pump_until([&] { return toggles == 1; }));
  // Forty newlines overflow the 3-line text, so the bar is needed again.
  text.call({"insert", "end", std::string(40, '\n')});
  ASSERT_TRUE(pump_until([&] {
    ip().call({"update"});
    return toggles == 2;
  }));
  EXPECT_EQ(manager(bar), "");
}

// With an empty scrollbar widget the binding leaves the text's existing -yscrollcommand unchanged.
TEST_F(Scrollbars, BindingWithoutAScrollbarLeavesTheScrollCommand) {
  tk::Widget text = make("text", ".lonely", {"-yscrollcommand", "keep me"});
  win()._bind_autohide_vertical_scrollbar(text, tk::Widget());
  EXPECT_EQ(text.cget("-yscrollcommand"), "keep me");
}

}  // namespace
