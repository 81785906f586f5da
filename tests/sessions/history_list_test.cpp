// The history list under a real window: rows, selection by the user, restart in one folder.
#include <gtest/gtest.h>

#include <sstream>

#include "base/paths.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

// Fixture for the history list: its helpers read the window's request listbox and output panel
// through the Tk interpreter, and look at the session file in the test's workspace folder.
class HistoryList : public WindowTest {
 protected:
  tk::Widget& list() { return win().request_listbox; }
  // Asks the listbox for the index of "end", which is its row count, then fetches rows 0 to n-1
  // one at a time; an empty list gives n = 0 and an empty vector.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    int n = std::stoi(list().call({"index", "end"}));
    for (int i = 0; i < n; ++i) out.push_back(list().call({"get", i}));
    return out;
  }
  std::string panel() { return text_of(win().output_text); }
  // Clicks need a laid-out widget, so this waits until Tk reports the listbox mapped. The extra
  // "update" lets pending geometry work finish so row boxes have their final sizes. The ASSERT
  // only returns from this helper, so the calling test carries on after a failure.
  void show_window() {
    ASSERT_TRUE(pump_until([&] { return ip().call({"winfo", "ismapped", list().path()}) == "1"; }));
    ip().call({"update"});
  }
  // Presses and releases the first mouse button over a row, as a user picks it.
  void click_row(int row) {
    // Tk's bbox reply is "x y width height" in listbox coordinates; if the reply is empty, the
    // four values stay 0.
    std::istringstream box(list().call({"bbox", row}));
    int x = 0, y = 0, w = 0, h = 0;
    box >> x >> y >> w >> h;
    // The press lands 2 pixels in from the row's left edge and at its vertical middle. For
    // example, a box of "2 20 80 15" gives x = 4 and y = 20 + 15/2 = 27.
    for (const char* event : {"<ButtonPress-1>", "<ButtonRelease-1>"})
      ip().call({"event", "generate", list().path(), event, "-x", x + 2, "-y", y + h / 2});
    // Lets the handlers bound to the generated events run before the test looks at the panel.
    pump();
  }
  std::string session_file() { return corvane_test::read_file(workspace_->path(".velda_session")); }
  // Looks for the member exactly as the writer lays it out: key, colon, one space, quoted id. The
  // regular-file check comes first, so a file that is not there yet gives false. Callers poll this
  // through pump_until because the file is written later, on a timer.
  bool file_says_viewing(const std::string& id) {
    return base::is_regular_file(workspace_->path(".velda_session")) &&
           session_file().find("\"viewing_output_session_id\": \"" + id + "\"") !=
               std::string::npos;
  }
};

// The label comes from the opening text: "Solve: ..." gives Solve, "Export model..." gives Export
// and "GenAI: ..." gives Ask. The row text starts with the first 19 characters of the id (date and
// time to the second), then a bullet, then the label.
TEST_F(HistoryList, ThreeSessionsGiveThreeRowsNewestFirstAndSelected) {
  std::string a = win()._clear_output("Solve: Solving model...");
  std::string b = win()._clear_output("Export model...");
  std::string c = win()._clear_output("GenAI: Requesting feedback...");
  std::vector<std::string> expected;
  for (const auto& [id, label] :
       std::vector<std::pair<std::string, std::string>>{{c, "Ask"}, {b, "Export"}, {a, "Solve"}})
    expected.push_back(id.substr(0, 19) + " \u2022 " + label);
  // Rows opened within one second may carry counters; only the row order is fixed here.
  ASSERT_EQ(rows().size(), 3u);
  // rfind(prefix, 0) == 0 means the row starts with the prefix, so a counter added after the label
  // still passes.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rows()[i].rfind(expected[i], 0), 0u) << rows()[i];
  EXPECT_EQ(win()._output_session_ids(), (std::vector<std::string>{c, b, a}));
  // Both the selection and the active row are row 0, the newest session, which is also the one the
  // panel shows.
  EXPECT_EQ(list().call({"curselection"}), "0");
  EXPECT_EQ(list().call({"index", "active"}), "0");
  EXPECT_EQ(panel(), "GenAI: Requesting feedback...\n");
}

// Row 1 is the older session a. Clicking it changes only the viewed session; the current one stays
// b, so later appends still go to b.
TEST_F(HistoryList, ClickingARowShowsItsSessionAndKeepsTheCurrentOne) {
  std::string a = win()._clear_output("Solve: first");
  win()._append_output("result a\n");
  std::string b = win()._clear_output("Solve: second");
  show_window();
  click_row(1);
  EXPECT_EQ(panel(), "Solve: first\nresult a\n");
  EXPECT_EQ(win()._viewing_output_session_id, a);
  EXPECT_EQ(win()._current_output_session_id, b);
  // The viewed id reaches the file only when the deferred save runs, so this pumps until it shows
  // up.
  EXPECT_TRUE(pump_until([&] { return file_says_viewing(a); }));
  // Output of the running session is kept but not shown while another row is viewed.
  win()._append_output("more b\n");
  EXPECT_EQ(panel(), "Solve: first\nresult a\n");
  // Going back to row 0 refills the panel from b's stored text, including the line appended while
  // a was shown.
  click_row(0);
  EXPECT_EQ(panel(), "Solve: second\nmore b\n");
}

// With no row selected, the selection handler has nothing to act on.
TEST_F(HistoryList, SelectionEventWithoutARowChangesNothing) {
  win()._clear_output("Solve: x");
  list().call({"selection", "clear", 0, "end"});
  // Writes any pending save now, so no deferred rewrite can change the file (its saved_at, at
  // least) while pump() runs below.
  win()._flush_session_save();
  std::string before = session_file();
  // An id that is in no row, so any reset by the handler would show up in the check below.
  win()._viewing_output_session_id = "elsewhere";
  ip().call({"event", "generate", list().path(), "<<ListboxSelect>>"});
  pump();
  EXPECT_EQ(win()._viewing_output_session_id, "elsewhere");
  EXPECT_EQ(session_file(), before);
}

// Calling the handler directly with row 0 selected and no current session is expected to make the
// selected session current.
TEST_F(HistoryList, SelectingWhileNoSessionIsCurrentMakesItCurrent) {
  std::string a = win()._clear_output("Solve: x");
  win()._current_output_session_id.reset();
  list().call({"selection", "set", 0});
  win()._on_request_select();
  EXPECT_EQ(win()._current_output_session_id, a);
}

// With nothing selected, the lookup falls back to _last_request_popup_index. Ids are newest first
// (b, a), so index 1 is a. Once a is dropped from both the id list and the listbox, index 1 is
// past the end and the lookup gives nullopt.
TEST_F(HistoryList, SelectedSessionFallsBackToTheLastRightClickedRow) {
  EXPECT_EQ(win()._get_selected_request_session_id(), std::nullopt);
  std::string a = win()._clear_output("Solve: a");
  std::string b = win()._clear_output("Solve: b");
  EXPECT_EQ(win()._get_selected_request_session_id(), b);
  list().call({"selection", "clear", 0, "end"});
  win()._last_request_popup_index = 1;
  EXPECT_EQ(win()._get_selected_request_session_id(), a);
  win()._output_session_ids().pop_back();
  list().call({"delete", 1});
  EXPECT_EQ(win()._get_selected_request_session_id(), std::nullopt);
}

// The bar is a child named ".vbar" of sessions_surface, and it counts as shown while grid manages
// it. Sixty rows overflow the list, and deleting rows 1 to end leaves one row, so the bar should
// leave the grid again. Each poll runs "update" because Tk applies geometry changes at idle time.
TEST_F(HistoryList, ScrollbarShowsOnlyWhileRowsAreOutOfView) {
  show_window();
  std::string bar = win().sessions_surface.path() + ".vbar";
  auto managed = [&] { return ip().call({"winfo", "manager", bar}) == "grid"; };
  ASSERT_TRUE(pump_until([&] { return !managed(); }));
  for (int i = 0; i < 60; ++i) win()._clear_output("Solve: " + std::to_string(i));
  EXPECT_TRUE(pump_until([&] {
    ip().call({"update"});
    return managed();
  }));
  list().call({"delete", 1, "end"});
  EXPECT_TRUE(pump_until([&] {
    ip().call({"update"});
    return !managed();
  }));
}

// The model file uses CRLF line ends and the editor is expected to show LF ones. Row 1 (the Export
// session b) is selected before closing, and the new window started in the same folder must
// restore that selection, the viewed id and the panel text, together with the editors' files,
// their texts and the tab titles built from the file names.
TEST_F(HistoryList, ANewWindowInTheSameFolderRestoresTheHistory) {
  std::string model_path = workspace_->path("plan.mod");
  std::string data_path = workspace_->path("plan.dat");
  corvane_test::write_file(model_path, "var x;\r\nminimize x;\r\n");
  corvane_test::write_file(data_path, "param n := 3;\n");
  win().model_file = model_path;
  win().data_file = data_path;
  win()._clear_output("Solve: a");
  win()._append_output("answer a\n");
  std::string b = win()._clear_output("Export model...");
  win()._clear_output("Solve: c");
  list().call({"selection", "clear", 0, "end"});
  list().call({"selection", "set", 1});
  win()._on_request_select();
  std::vector<std::string> rows_before = rows();
  std::string panel_before = panel();
  std::vector<std::string> ids_before = win()._output_session_ids();
  win()._on_close();

  make_window();
  EXPECT_EQ(rows(), rows_before);
  EXPECT_EQ(win()._output_session_ids(), ids_before);
  EXPECT_EQ(list().call({"curselection"}), "1");
  EXPECT_EQ(win()._viewing_output_session_id, b);
  EXPECT_EQ(panel(), panel_before);
  EXPECT_EQ(win().model_file, model_path);
  EXPECT_EQ(win().data_file, data_path);
  EXPECT_EQ(text_of(win().model_text), "var x;\nminimize x;\n");
  EXPECT_EQ(text_of(win().data_text), "param n := 3;\n");
  EXPECT_EQ(win().editor_notebook.call({"tab", win().model_frame.path(), "-text"}),
            "Model: plan.mod");
  EXPECT_EQ(win().editor_notebook.call({"tab", win().data_frame.path(), "-text"}),
            "Data: plan.dat");
}

}  // namespace
