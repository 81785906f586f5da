/*
 * Checks the history list's right-click menu and its Delete entry action. Each test opens sessions
 * with open_sessions, right-clicks a row or picks an entry with choose, then compares the menu,
 * the message boxes, the window's session tables and the saved .velda_session file with expected
 * values. The snapshot entries depend on the session's artifact record, while Change label and
 * Delete entry stay enabled. The deletion tests check which session takes over the row, the view
 * and the current slot, and that the saved id list holds exactly the sessions left.
 */
#include <gtest/gtest.h>

#include "tests/history/history_fixture.hpp"

namespace {

using history_test::HistoryTest;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds the menu as the (label, state) pairs that menu_entries() is compared against. The three
// snapshot entries share one state, the separator "-" has an empty state, and Change label and
// Delete entry are always expected to be "normal".
Entries entries_with(const std::string& snapshot_state) {
  return {{"Preview", snapshot_state}, {"Diff", snapshot_state},
          {"Restore", snapshot_state}, {"-", ""},
          {"Change label", "normal"},  {"Delete entry", "normal"}};
}

class HistoryMenu : public HistoryTest {};

TEST_F(HistoryMenu, SnapshotEntriesAreEnabledByAPresentFieldWhateverItsText) {
  // Row 1 shows ids[1], the second session opened. The loop swaps only that session's artifact
  // record and reopens the menu for each case.
  const auto ids = open_sessions({"Solve: Solving model...", "Export model..."});
  struct Case {
    const char* name;
    Json record;
    const char* state;
  };
  // Presence of a key is what counts: even an empty data_text enables the snapshot entries, and
  // only a record with neither key disables them.
  const std::vector<Case> cases = {
      {"empty record", Json::object(), "disabled"},
      {"empty data text only", Json{{"data_text", ""}}, "normal"},
      {"model text only", Json{{"model_text", "x"}}, "normal"},
      {"both texts", Json{{"model_text", "m"}, {"data_text", "d"}}, "normal"},
  };
  for (const auto& c : cases) {
    win()._output_session_artifacts[ids[1]] = c.record;
    right_click_row(1);
    EXPECT_EQ(menu_entries(), entries_with(c.state)) << c.name;
  }
  // With the record erased altogether, the entries are disabled just as they are for an empty
  // object.
  win()._output_session_artifacts.erase(ids[1]);
  right_click_row(1);
  EXPECT_EQ(menu_entries(), entries_with("disabled")) << "no record";
}

// A right-click moves the selection and records the popup index, but the viewed session stays
// ids[0] and the output panel keeps its text.
TEST_F(HistoryMenu, RightClickSelectsTheRowWithoutShowingIt) {
  const auto ids = open_sessions({"Solve: first", "Solve: second", "Solve: third"});
  const std::string panel = text_of(win().output_text);
  right_click_row(2);
  EXPECT_EQ(selected_rows(), "2");
  EXPECT_EQ(win()._last_request_popup_index, 2);
  EXPECT_EQ(win()._viewing_output_session_id, ids[0]);
  EXPECT_EQ(text_of(win().output_text), panel);
  // A click below the last row leaves the earlier selection in place.
  right_click_row(-1);  // below the last row
  EXPECT_EQ(selected_rows(), "2");
}

// With no rows, no popup index is recorded, the snapshot entries are disabled, and invoking Delete
// entry opens no box at all.
TEST_F(HistoryMenu, RightClickOnAnEmptyListOffersOnlyLabelAndDeleteWhichDoesNothing) {
  right_click_row(-1);
  EXPECT_EQ(win()._last_request_popup_index, std::nullopt);
  EXPECT_EQ(menu_entries(), entries_with("disabled"));
  win().request_context_menu.call({"invoke", "Delete entry"});
  EXPECT_TRUE(boxes().empty());
}

class HistoryDelete : public HistoryTest {
 protected:
  // Reads the session file as JSON and returns its output_session_ids array; at() throws if that
  // key is absent.
  Json saved_ids() {
    return Json::parse(corvane_test::read_file(workspace_->path(".velda_session")))
        .at("output_session_ids");
  }
};

// The confirmation box is shown, and the deletion then empties the rows, the panel, both session
// ids and the tables, and writes an empty id array.
TEST_F(HistoryDelete, DeletingTheOnlySessionEmptiesListAndPanelAndSavesTheFile) {
  open_sessions({"Solve: Solving model..."});
  choose(0, "Delete entry");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-title"), "Delete Session");
  EXPECT_EQ(boxes()[0].option("-message"), "Delete the selected session?");
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(text_of(win().output_text), "");
  EXPECT_EQ(win()._current_output_session_id, std::nullopt);
  EXPECT_EQ(win()._viewing_output_session_id, std::nullopt);
  EXPECT_TRUE(win()._output_sessions.empty());
  EXPECT_TRUE(win()._output_session_artifacts.empty());
  EXPECT_EQ(win().status_var.get(), "Session deleted.");
  EXPECT_EQ(saved_ids(), Json::array());
}

TEST_F(HistoryDelete, TheNextOlderSessionTakesTheDeletedRowsPlace) {
  struct Case {
    const char* name;
    int deleted_row;
    std::vector<int> rows_left;  // positions in the original rows
    int viewed;                  // position in the original rows
    int current;
  };
  // Original rows 0 (newest, current), 1 and 2.
  const std::vector<Case> cases = {
      {"first (current) row", 0, {1, 2}, 1, 1},
      {"middle row", 1, {0, 2}, 2, 0},
      {"last row", 2, {0, 1}, 1, 0},
  };
  for (const auto& c : cases) {
    // Each case starts from a new window, so the three sessions and the saved file do not carry
    // over between cases.
    fresh_window();
    const auto ids = open_sessions({"Solve: a", "Solve: b", "Solve: c"});
    const auto before = rows();
    // Gives the session expected to be viewed afterwards its own output, so the panel comparison
    // below checks real content.
    win()._append_output("\nlines of " + ids[c.viewed] + "\n", ids[c.viewed]);
    choose(c.deleted_row, "Delete entry");
    std::vector<std::string> expected_rows;
    for (int i : c.rows_left) expected_rows.push_back(before[i]);
    EXPECT_EQ(rows(), expected_rows) << c.name;
    // The row that takes the deleted place is selected and active. With three rows this is row
    // min(deleted, 1): deleting row 2 selects row 1, the new last row.
    const int new_row = std::min(c.deleted_row, 1);
    EXPECT_EQ(selected_rows(), std::to_string(new_row)) << c.name;
    EXPECT_EQ(win().request_listbox.call({"index", "active"}), std::to_string(new_row)) << c.name;
    EXPECT_EQ(win()._viewing_output_session_id, ids[c.viewed]) << c.name;
    EXPECT_EQ(win()._current_output_session_id, ids[c.current]) << c.name;
    EXPECT_EQ(text_of(win().output_text), win()._output_sessions[ids[c.viewed]].get<std::string>())
        << c.name;
    EXPECT_FALSE(win()._output_sessions.contains(ids[c.deleted_row])) << c.name;
    EXPECT_FALSE(win()._output_session_display.contains(ids[c.deleted_row])) << c.name;
    EXPECT_EQ(win().status_var.get(), "Session deleted.") << c.name;
    Json expected_ids = Json::array();
    for (int i : c.rows_left) expected_ids.push_back(ids[i]);
    // The save after deletion is deferred; the event loop is pumped until its pending after id is
    // cleared.
    ASSERT_TRUE(pump_until([&] { return !win()._session_save_after_id; })) << c.name;
    win()._flush_session_save();  // the rewrite handed to the writer thread is done
    EXPECT_EQ(saved_ids(), expected_ids) << c.name;
  }
}

// The status text is preset so that any change to it on a declined confirmation would show.
TEST_F(HistoryDelete, DecliningTheConfirmationChangesNothing) {
  open_sessions({"Solve: a", "Solve: b"});
  const auto before = rows();
  win().status_var.set("before");
  dialogs().answer("tk_messageBox", "no");
  choose(1, "Delete entry");
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(win()._output_sessions.size(), 2u);
  EXPECT_EQ(win().status_var.get(), "before");
}

// The operation is tied to ids[0], so deleting row 0 gets a refusal box and changes nothing. Row 1
// still goes through the usual confirmation and is removed.
TEST_F(HistoryDelete, TheRunningOperationsSessionIsRefusedOlderOnesAreNot) {
  const auto ids = open_sessions({"Solve: old", "Solve: running"});
  auto operation = std::make_shared<ForegroundOperation>();
  operation->kind = "solve";
  operation->label = "Solve Model";
  operation->session_id = ids[0];
  win()._active_operation = operation;
  const auto before = rows();

  choose(0, "Delete entry");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-title"), "Delete Session");
  EXPECT_EQ(boxes()[0].option("-message"),
            "The active output session cannot be deleted while its operation is running.");
  EXPECT_EQ(rows(), before);
  EXPECT_TRUE(win()._output_sessions.contains(ids[0]));

  choose(1, "Delete entry");
  // Boxes accumulate across calls, so the second attempt's box is at index 1.
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[1].option("-message"), "Delete the selected session?");
  EXPECT_EQ(rows(), std::vector<std::string>{before[0]});
  EXPECT_FALSE(win()._output_sessions.contains(ids[1]));
}

}  // namespace
