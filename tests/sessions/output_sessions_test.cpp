// Opening, appending to and showing output sessions in a real window.
#include <gtest/gtest.h>

#include <set>

#include "base/paths.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

// Fixture with read helpers over the request listbox, the output panel and the session file's
// path.
class OutputSessions : public WindowTest {
 protected:
  // The row count comes from the index of "end"; each row is then fetched by position, top row
  // first.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    int n = std::stoi(win().request_listbox.call({"index", "end"}));
    for (int i = 0; i < n; ++i) out.push_back(win().request_listbox.call({"get", i}));
    return out;
  }
  std::string selection() { return win().request_listbox.call({"curselection"}); }
  std::string panel() { return text_of(win().output_text); }
  std::string session_file() { return workspace_->path(".velda_session"); }
};

// An id is "YYYY-MM-DD HH:MM:SS.ffffff": 10 + 1 + 8 + 1 + 6 = 26 characters. The label is the text
// before the first colon, and the timestamp is the id cut to 19 characters, dropping the
// microseconds.
TEST_F(OutputSessions, OpeningListsSelectsShowsAndSavesTheSession) {
  std::string id = win()._clear_output("Solve: Solving model...");
  ASSERT_EQ(id.size(), 26u);
  EXPECT_EQ(win()._output_sessions[id], "Solve: Solving model...\n");
  EXPECT_EQ(win()._output_session_label[id], "Solve");
  EXPECT_EQ(win()._output_session_timestamp[id], id.substr(0, 19));
  EXPECT_EQ(rows(), std::vector<std::string>{id.substr(0, 19) + " \u2022 Solve"});
  EXPECT_EQ(selection(), "0");
  EXPECT_EQ(panel(), "Solve: Solving model...\n");
  EXPECT_EQ(win()._current_output_session_id, id);
  EXPECT_EQ(win()._viewing_output_session_id, id);
  // The panel is kept in Tk's disabled state, so it is read-only to the user.
  EXPECT_EQ(win().output_text.cget("-state"), "disabled");
  // The file follows on the session file's timer, not inside the call.
  EXPECT_FALSE(base::is_regular_file(session_file()));
  EXPECT_TRUE(pump_until([&] { return base::is_regular_file(session_file()); }));

  // Called with no opening text: the session starts with empty stored text and the generic label
  // "Session".
  std::string plain = win()._clear_output();
  EXPECT_EQ(win()._output_sessions[plain], "");
  EXPECT_EQ(win()._output_session_label[plain], "Session");
  EXPECT_EQ(panel(), "");
}

// The snapshot drops trailing newlines but keeps leading spaces. "  var x;\n\n\n" becomes "  var
// x;", and a data text of only newlines becomes "".
TEST_F(OutputSessions, SnapshotKeepsEditorTextsWithoutTrailingNewlines) {
  set_text(win().model_text, "  var x;\n\n\n");
  set_text(win().data_text, "\n\n");
  std::string id = win()._clear_output("Export model...");
  EXPECT_EQ(win()._get_output_session_artifacts(id),
            (Json{{"model_text", "  var x;"}, {"data_text", ""}}));
  // The getter hands back a value. Editing that copy leaves the stored snapshot as it was.
  Json copy = win()._get_output_session_artifacts(id);
  copy["model_text"] = "changed";
  EXPECT_EQ(win()._get_output_session_artifacts(id)["model_text"], "  var x;");

  // Passing only a model text replaces model_text; data_text still reads "" afterwards.
  win()._record_output_session_artifacts(id, std::string("m2"));
  EXPECT_EQ(win()._get_output_session_artifacts(id),
            (Json{{"model_text", "m2"}, {"data_text", ""}}));
  // An id that has no session still gets an empty object in the artifacts table.
  win()._record_output_session_artifacts("unknown");
  EXPECT_EQ(win()._get_output_session_artifacts("unknown"), Json::object());
  EXPECT_TRUE(win()._output_session_artifacts.contains("unknown"));
  // An empty id records nothing, not even an empty entry.
  win()._record_output_session_artifacts(std::string(), std::string("x"));
  EXPECT_FALSE(win()._output_session_artifacts.contains(""));
}

// Fifty opens with the same label fall mostly within one second. Ids must stay distinct, rows must
// stay distinct (counters tell them apart), and each timestamp is still its id cut to the second.
TEST_F(OutputSessions, SameSecondSameLabelGetsACounterAndIdsStayUnique) {
  std::vector<std::string> ids;
  for (int i = 0; i < 50; ++i) ids.push_back(win()._clear_output("Solve: again"));
  std::set<std::string> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size());
  EXPECT_EQ(win()._output_session_ids().size(), ids.size());
  std::set<std::string> shown;
  for (const auto& row : rows()) shown.insert(row);
  EXPECT_EQ(shown.size(), ids.size());
  for (const auto& id : ids) EXPECT_EQ(win()._output_session_timestamp[id], id.substr(0, 19));
}

// Appends with no id or an empty id go to the current session. An append naming another session
// only updates that session's stored text, because the panel shows just the viewed one.
TEST_F(OutputSessions, AppendsGoToTheirSessionAndOnlyTheViewedOneReachesThePanel) {
  std::string first = win()._clear_output("Solve: one");
  std::string second = win()._clear_output("Solve: two");
  win()._append_output("a\n");                 // current session
  win()._append_output("b\n", std::string());  // empty id: current session too
  win()._append_output("c\n", first);          // not viewed: tables only
  EXPECT_EQ(win()._output_sessions[second], "Solve: two\na\nb\n");
  EXPECT_EQ(win()._output_sessions[first], "Solve: one\nc\n");
  EXPECT_EQ(panel(), "Solve: two\na\nb\n");

  // Showing another session changes only the viewed id. Appends to the current session are stored
  // but not drawn while it is hidden.
  win()._show_output_session(first);
  EXPECT_EQ(panel(), "Solve: one\nc\n");
  EXPECT_EQ(win().output_text.cget("-state"), "disabled");
  EXPECT_EQ(win()._current_output_session_id, second);
  win()._append_output("d\n");
  EXPECT_EQ(panel(), "Solve: one\nc\n");
  EXPECT_EQ(win()._output_sessions[second], "Solve: two\na\nb\nd\n");

  // An unknown id gets an entry in the output table, but it is not added to the id list, so no row
  // appears for it.
  win()._append_output("orphan", std::string("no-such-id"));
  EXPECT_EQ(win()._output_sessions["no-such-id"], "orphan");
  EXPECT_EQ(win()._output_session_ids().size(), 2u);

  // A missing id empties the panel, and the viewed id is still set to it.
  win()._show_output_session("missing");
  EXPECT_EQ(panel(), "");
  EXPECT_EQ(win()._viewing_output_session_id, "missing");
}

// Without any session the text is dropped. The file is still expected to be written, and the
// result of pump_until is not checked so that the EXPECT below reports it.
TEST_F(OutputSessions, AppendWithoutAnySessionStoresNothing) {
  win()._append_output("lost\n");
  EXPECT_TRUE(win()._output_sessions.empty());
  EXPECT_EQ(panel(), "");
  pump_until([&] { return base::exists(session_file()); });
  EXPECT_TRUE(base::exists(session_file()));
}

// The thousand appends run in one turn of the event loop. Tables and panel are updated at once,
// while the file stays as it was until the loop runs. After one rewrite that holds the last line,
// the timer id is expected to be cleared.
TEST_F(OutputSessions, ManyAppendsInOneTurnShareOneRewriteThatFollowsThem) {
  std::string id = win()._clear_output("Solve: x");
  ASSERT_TRUE(pump_until([&] { return base::is_regular_file(session_file()); }));
  std::string before = corvane_test::read_file(session_file());
  for (int i = 0; i < 1000; ++i) win()._append_output("line " + std::to_string(i) + "\n");
  // Nothing rewritten yet: the tables and the panel already hold every line.
  EXPECT_EQ(corvane_test::read_file(session_file()), before);
  EXPECT_TRUE(panel().ends_with("line 999\n"));
  ASSERT_TRUE(pump_until([&] {
    return corvane_test::read_file(session_file()).find("line 999") != std::string::npos;
  }));
  EXPECT_FALSE(win()._session_save_after_id);
}

// No pumping happens here: the rewrite still pending is expected to be written during _on_close
// itself.
TEST_F(OutputSessions, ClosingWritesAPendingRewrite) {
  win()._clear_output("Solve: x");
  win()._append_output("tail line\n");
  win()._on_close();
  EXPECT_NE(corvane_test::read_file(session_file()).find("tail line"), std::string::npos);
}

// The second number of yview is the fraction at the bottom of the view, so "1.0" means the last
// line is in view. "update idletasks" lets Tk compute the view before each check.
TEST_F(OutputSessions, ThePanelStaysReadOnlyAndFollowsTheEndOfItsSession) {
  win()._clear_output("Solve: x");
  for (int i = 0; i < 300; ++i) win()._append_output("line " + std::to_string(i) + "\n");
  EXPECT_EQ(win().output_text.cget("-state"), "disabled");
  ASSERT_TRUE(pump_until([&] {
    ip().call({"update", "idletasks"});
    return ip().call({"lindex", win().output_text.call({"yview"}), 1}) == "1.0";
  }));
  // Typing into the panel changes nothing.
  win().output_text.call({"insert", "end", "typed"});
  EXPECT_EQ(panel().find("typed"), std::string::npos);
}

// The panel font is one size below the editor font from the settings file: 12 gives 11 and 10
// gives 9. Element 1 of the font list is its size. The settings file is written before each new
// window so that the window reads it at start.
TEST_F(OutputSessions, PanelFontIsOneBelowTheEditorSize) {
  for (const auto& [size, panel_size] : {std::pair{12, "11"}, std::pair{10, "9"}}) {
    corvane_test::write_file(workspace_->settings_path(),
                             "{\"font-size\": " + std::to_string(size) + "}");
    make_window();
    EXPECT_EQ(ip().call({"lindex", win().output_text.cget("-font"), 1}), panel_size);
  }
  EXPECT_EQ(win().output_text.cget("-wrap"), "word");
}

}  // namespace

namespace {

// Needs only a window; the tests call its id helper directly.
class SessionIds : public WindowTest {};

// The helper starts from t and moves on by one microsecond while the time is taken. With nothing
// taken, t comes back as it is. With ...00.999999 taken, the next time rolls over into the next
// second, 01.000000. With that taken too, it gives 01.000001.
TEST_F(SessionIds, ATakenIdMovesOnByOneMicrosecond) {
  base::Clock::time_point t{};
  ASSERT_TRUE(base::parse_local_micro("2026-12-14 10:00:00.999999", t));
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "2026-12-14 10:00:00.999999"},
      {{"2026-12-14 10:00:00.999999"}, "2026-12-14 10:00:01.000000"},
      {{"2026-12-14 10:00:00.999999", "2026-12-14 10:00:01.000000"}, "2026-12-14 10:00:01.000001"},
  };
  for (const auto& [taken, expected] : cases) {
    // Each case starts from an empty output table, so only that case's taken ids count.
    win()._output_sessions = Json::object();
    for (const auto& id : taken) win()._output_sessions[id] = "";
    EXPECT_EQ(base::format_local(win()._unique_output_session_time(t), "%Y-%m-%d %H:%M:%S.%f"),
              expected);
  }
  // An id known only to another table (a stale snapshot) counts as taken as well.
  win()._output_sessions = Json::object();
  // Only the artifacts table knows this id, yet the helper still skips it.
  win()._output_session_artifacts["2026-12-14 10:00:00.999999"] = Json::object();
  EXPECT_EQ(base::format_local(win()._unique_output_session_time(t), "%Y-%m-%d %H:%M:%S.%f"),
            "2026-12-14 10:00:01.000000");
}

}  // namespace
