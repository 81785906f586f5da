/*
 * Checks the window as it first appears: its title, a default size of 1150 by 700, the six status
 * segments and the default settings. It also checks the nesting and minimum sizes of its paned
 * rows, that the status bar sits below the panes, and that input methods are on and the editor
 * accepts typing. Other tests cover the status message falling back to Ready, the solver and GenAI
 * segments refreshing from window state, and both ways of closing writing the default settings
 * file.
 */
#include <gtest/gtest.h>

#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

// The exact text a save writes for default settings, which both close paths must leave in the
// file.
const char* kDefaultSettings =
    "{\n"
    "    \"theme\": \"flatly\",\n"
    "    \"font-size\": 12,\n"
    "    \"verbose-llm-logs\": false,\n"
    "    \"genai-selection\": \"\",\n"
    "    \"genai-method\": \"velda_generative\"\n"
    "}";

class WindowStartup : public WindowTest {};

TEST_F(WindowStartup, OpensWithDefaultsAndItsStatusSegments) {
  EXPECT_EQ(ip().call({"wm", "title", "."}), "Corvane");
  // Width and height are read only after the window is mapped and update has done the pending
  // geometry work.
  pump_until([&] { return ip().call({"winfo", "ismapped", "."}) == "1"; });
  ip().call({"update"});
  EXPECT_EQ(ip().call({"winfo", "width", "."}), "1150");
  EXPECT_EQ(ip().call({"winfo", "height", "."}), "700");
  std::vector<std::string> segments;
  // Each label's text is read through its text variable, in the bar's segment order.
  for (const auto& label : win().status_bar_labels)
    segments.push_back(ip().call({"set", label.cget("-textvariable")}));
  EXPECT_EQ(segments, (std::vector<std::string>{"Ready", "Syntax OK", "Ln 1, Col 0",
                                                "Solver: Gurobi", "GenAI: none", ""}));
  EXPECT_EQ(win().current_font_size, 12);
  EXPECT_EQ(win().theme_var.get(), "flatly");
  EXPECT_FALSE(win().verbose_llm_var.get());
  EXPECT_EQ(win().genai_method_var.get(), "velda_generative");
  EXPECT_EQ(win().genai_selection_var.get(), "");
  EXPECT_FALSE(win()._desired_genai_provider);
}

TEST_F(WindowStartup, PaneTreeHasItsRowsAndPanesInOrder) {
  // Reads a paned window's panes as a Tcl list and converts each element to a widget path string.
  auto panes = [&](const tk::Widget& w) {
    tk::Obj list = w.call_obj({"panes"});
    int n = 0;
    Tcl_Obj** items = nullptr;
    Tcl_ListObjGetElements(nullptr, list.get(), &n, &items);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(tk::from_tcl(items[i]));
    return out;
  };
  EXPECT_EQ(panes(win().editor_output_paned),
            (std::vector<std::string>{win().top_row_paned.path(), win().bottom_row_paned.path()}));
  EXPECT_EQ(panes(win().top_row_paned),
            (std::vector<std::string>{win().editor_frame.path(), win().genai_panel.path()}));
  EXPECT_EQ(
      panes(win().bottom_row_paned),
      (std::vector<std::string>{win().output_frame.path(), win().genai_sessions_panel.path()}));
  // The vertical outer pane stacks the top row above the bottom row. The minimum sizes keep the
  // sessions panel at least 180 pixels wide and the bottom row at least 150 high.
  EXPECT_EQ(win().editor_output_paned.cget("-orient"), "vertical");
  EXPECT_EQ(
      win().bottom_row_paned.call({"panecget", win().genai_sessions_panel.path(), "-minsize"}),
      "180");
  EXPECT_EQ(win().editor_output_paned.call({"panecget", win().bottom_row_paned.path(), "-minsize"}),
            "150");
}

TEST_F(WindowStartup, StatusMessageShowsReadyForEmptyText) {
  // An empty message shows as Ready, but a message of only spaces is kept as it is.
  win().status_var.set("");
  EXPECT_EQ(win().status_var.get(), "Ready");
  win().status_var.set("   ");
  EXPECT_EQ(win().status_var.get(), "   ");
  win().solver.set("scipy");
  win()._refresh_status_context();
  EXPECT_EQ(win().status_solver_var.get(), "Solver: SciPy");
  // The GenAI segment joins the provider, the model and a third part with bullet characters.
  win().genai_provider = "ollama";
  win().genai_model = "m1";
  win()._refresh_status_context();
  EXPECT_EQ(win().status_genai_var.get(), "GenAI: ollama \u2022 m1 \u2022 Morvix");
}

TEST_F(WindowStartup, FileExitAndCloseButtonBothWriteTheSettingsLayout) {
  for (bool by_menu : {true, false}) {
    // A fresh window is built for each close path, since closing destroys it.
    make_window();
    if (by_menu) {
      tk::Widget file_menu(ip(), win().menubar.call({"entrycget", "File", "-menu"}));
      file_menu.call({"invoke", "Exit"});
    } else {
      // The inner call reads the WM_DELETE_WINDOW handler script, and the outer call runs it as
      // the close button would.
      ip().call({"wm", "protocol", ".", "WM_DELETE_WINDOW"});
      ip().call_obj({ip().call({"wm", "protocol", ".", "WM_DELETE_WINDOW"})});
    }
    EXPECT_TRUE(win().destroyed());
    EXPECT_EQ(corvane_test::read_file(workspace_->settings_path()), kDefaultSettings);
  }
}

}  // namespace

namespace {

TEST_F(WindowStartup, StatusBarIsVisibleUnderThePanesAtTheDefaultSize) {
  ip().call({"update"});
  int bar_y = std::stoi(ip().call({"winfo", "y", win().status_bar.path()}));
  int bar_h = std::stoi(ip().call({"winfo", "height", win().status_bar.path()}));
  int panes_y = std::stoi(ip().call({"winfo", "y", win().editor_output_paned.path()}));
  int window_h = std::stoi(ip().call({"winfo", "height", "."}));
  EXPECT_GT(bar_h, 10);
  EXPECT_GT(bar_y, panes_y);
  EXPECT_LE(bar_y + bar_h, window_h);
}

}  // namespace

namespace {

// Input methods are on from the start, before the window is shown or reached, so that the
// first keys typed already go through them; typing into the model editor works.
TEST_F(WindowStartup, InputMethodsAreOnFromTheStartAndTheEditorTakesTyping) {
  // The setting is checked only when input methods are off; asking for them must then report 0,
  // because the display offers none.
  if (ip().call({"tk", "useinputmethods"}) != "1") {
    // Off only where the display has no input method at all: asking for them changes nothing.
    EXPECT_EQ(ip().call({"tk", "useinputmethods", "1"}), "0") << "held off at start";
  }
  ASSERT_TRUE(pump_until([&] { return ip().call({"winfo", "ismapped", "."}) == "1"; }));
  press(win().model_text, "<KeyPress-m>");
  press(win().model_text, "<KeyPress-x>");
  EXPECT_EQ(text_of(win().model_text), "mx");
}

}  // namespace
