// The session file as the window writes it, byte for byte, and read back by a new window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <regex>
#include <string_view>

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "sessions/session_rules.hpp"
#include "sessions/session_writer.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

// Fixture over the workspace's session file, with an optional handler that records messages from
// the bootstrap logger.
class SessionFile : public WindowTest {
 protected:
  std::string path() { return workspace_->path(".velda_session"); }
  // The file's text with the "saved_at" value checked and replaced by "*".
  std::string written() {
    // The regex requires saved_at to be the last member, an ISO UTC time with an optional
    // six-digit fraction and a +00:00 offset, followed by a newline and the closing brace at the
    // end of the text. If it does not match, the replace changes nothing and the comparison shows
    // the real text.
    std::string text = corvane_test::read_file(path());
    static const std::regex saved_at(
        "\"saved_at\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?\\+00:00\"\\n\\}$");
    EXPECT_TRUE(std::regex_search(text, saved_at)) << text;
    return std::regex_replace(text, saved_at, "\"saved_at\": \"*\"\n}");
  }
  std::vector<std::string> log_lines_;
  // Stays -1 until capture_log adds a handler; TearDown uses this to tell whether there is one to
  // remove.
  int log_handler_ = -1;
  void capture_log() {
    log_handler_ = base::log::get("velda.velda_ide_bootstrap").add_handler([this](const auto& r) {
      log_lines_.push_back(r.message);
    });
  }
  // The handler captures this, so it is removed before the fixture and its log_lines_ go away.
  void TearDown() override {
    if (log_handler_ >= 0) base::log::get("velda.velda_ide_bootstrap").remove_handler(log_handler_);
    WindowTest::TearDown();
  }
};

// Even with no sessions, every member is written, in a fixed order: empty tables as {} and [] on
// one line, missing ids and files as null, and saved_at last.
TEST_F(SessionFile, EmptyWindowWritesEveryMemberInOrder) {
  win()._save_session();
  EXPECT_EQ(written(),
            "{\n"
            "  \"output_sessions\": {},\n"
            "  \"output_session_ids\": [],\n"
            "  \"output_session_display\": {},\n"
            "  \"output_session_label\": {},\n"
            "  \"output_session_timestamp\": {},\n"
            "  \"output_session_artifacts\": {},\n"
            "  \"current_output_session_id\": null,\n"
            "  \"viewing_output_session_id\": null,\n"
            "  \"model_file\": null,\n"
            "  \"data_file\": null,\n"
            "  \"saved_at\": \"*\"\n"
            "}");
}

TEST_F(SessionFile, EscapesControlsAndNonAsciiAreWrittenAsJsonAsksAndReadBack) {
  std::string model_path = workspace_->path("caf\u00e9.mod");
  corvane_test::write_file(model_path, "var x;\t# caf\u00e9");
  set_text(win().model_text, "var x;\t# caf\u00e9\n\n");
  set_text(win().data_text, "");
  win().model_file = model_path;
  std::string id = win()._clear_output("Solve: \"q\" \\ \u2022");
  win()._append_output("line\t\"1\"\\\n\x01\x1f\x7f caf\u00e9 \u2022\r\n");
  win()._save_session();
  const std::string ts = id.substr(0, 19);
  EXPECT_EQ(written(),
            "{\n"
            "  \"output_sessions\": {\n"
            "    \"" +
                id +
                "\": \"Solve: \\\"q\\\" \\\\ \u2022\\nline\\t\\\"1\\\"\\\\\\n"
                "\\u0001\\u001f\x7f caf\u00e9 \u2022\\r\\n\"\n"
                "  },\n"
                "  \"output_session_ids\": [\n"
                "    \"" +
                id +
                "\"\n"
                "  ],\n"
                "  \"output_session_display\": {\n"
                "    \"" +
                id + "\": \"" + ts +
                " \u2022 Solve\"\n"
                "  },\n"
                "  \"output_session_label\": {\n"
                "    \"" +
                id +
                "\": \"Solve\"\n"
                "  },\n"
                "  \"output_session_timestamp\": {\n"
                "    \"" +
                id + "\": \"" + ts +
                "\"\n"
                "  },\n"
                "  \"output_session_artifacts\": {\n"
                "    \"" +
                id +
                "\": {\n"
                "      \"model_text\": \"var x;\\t# caf\u00e9\",\n"
                "      \"data_text\": \"\"\n"
                "    }\n"
                "  },\n"
                "  \"current_output_session_id\": \"" +
                id +
                "\",\n"
                "  \"viewing_output_session_id\": \"" +
                id +
                "\",\n"
                "  \"model_file\": \"" +
                model_path +
                "\",\n"
                "  \"data_file\": null,\n"
                "  \"saved_at\": \"*\"\n"
                "}");

  // After a restart, the state read back must equal the one written, saved_at aside, and the panel
  // must show the text exactly, \r included.
  Json before = win()._session_state();
  before.erase("saved_at");
  make_window();
  Json after = win()._session_state();
  after.erase("saved_at");
  EXPECT_EQ(after.dump(), before.dump());
  EXPECT_EQ(text_of(win().output_text),
            "Solve: \"q\" \\ \u2022\nline\t\"1\"\\\n\x01\x1f\x7f caf\u00e9 \u2022\r\n");
}

// The link sits at ".velda_session.tmp". Only that link may carry the ".velda_session." prefix
// afterwards, so the writer's own temporary files use other names and are gone once the save is
// done. The session file itself has no dot after its name and is not counted.
TEST_F(SessionFile, AStaleTemporaryFileOrLinkIsNeverWrittenThrough) {
  // A planted link at the old fixed temporary name must not be followed.
  std::string victim = workspace_->path("victim.txt");
  corvane_test::write_file(victim, "keep");
  ASSERT_EQ(symlink(victim.c_str(), (path() + ".tmp").c_str()), 0);
  win()._clear_output("Solve: x");
  win()._save_session();
  EXPECT_EQ(corvane_test::read_file(victim), "keep");
  EXPECT_NE(corvane_test::read_file(path()).find("Solve: x"), std::string::npos);
  int others = 0;
  for (const auto& entry : std::filesystem::directory_iterator(workspace_->dir()))
    if (entry.path().filename().string().rfind(".velda_session.", 0) == 0) ++others;
  EXPECT_EQ(others, 1);  // only the planted link; no temporary file is left behind
}

// A folder with content sits at the session path, so the final rename fails. Exactly one log line
// is expected. The only entry starting with ".velda_session" is that folder, so no temporary file
// is left.
TEST_F(SessionFile, AFailedWriteIsLoggedOnceAndLeavesNoTemporaryFile) {
  // A folder in the file's place cannot be replaced by the rename.
  std::filesystem::create_directories(path() + "/inside");
  capture_log();
  win()._clear_output("Solve: x");
  // Clears anything logged so far, so that only what _save_session logs is counted.
  log_lines_.clear();
  win()._save_session();
  ASSERT_EQ(log_lines_.size(), 1u);
  EXPECT_EQ(log_lines_[0].rfind("Failed to save .velda_session\n", 0), 0u);
  EXPECT_NE(log_lines_[0].find("IOError"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(path() + "/inside"));
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(workspace_->dir()))
    entries += entry.path().filename().string().rfind(".velda_session", 0) == 0;
  EXPECT_EQ(entries, 1);
}

}  // namespace

// The file starts as a six-session history in the writer's layout, then gets hand edits. The same
// text is parsed below as the reference for what the window should hold.
TEST_F(SessionFile, AReadHistoryIsWrittenBackAsTheValuesItHoldsWhateverWasChanged) {
  // A history as the writer leaves it, then hand edits: a text in another spelling, a repeated
  // session (first place, last value), a value that is not text, a record of another shape.
  std::string text = corvane_test::session_history_text(6);
  // Each edit asserts its anchor was found; a failed ASSERT only returns from the lambda.
  auto replace_first = [&](const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  const std::string ids_key = "\"output_session_ids\": [\n    \"";
  // Walks the id array: each step finds the closing quote of the current id, then the opening
  // quote of the next, and moves one past it. After two steps it stands at the third id, which is
  // read up to its closing quote.
  const std::string third_id = [&] {
    std::size_t at = text.find(ids_key) + ids_key.size();
    at = text.find("\"", text.find("\"", at) + 1) + 1;  // the second id
    at = text.find("\"", text.find("\"", at) + 1) + 1;  // the third
    return text.substr(at, text.find('"', at) - at);
  }();
  replace_first("Solver: scipy\\n", "Solver: scipy\\/cbc\\n");
  replace_first("\"output_sessions\": {\n", "\"output_sessions\": {\n    \"" + third_id +
                                                "\": \"first spelling\",\n" + "    \"hand\": 5,\n");
  replace_first(
      "\"output_session_artifacts\": {\n",
      "\"output_session_artifacts\": {\n    \"extra\": {\"model_text\": \"m\", \"x\": 1},\n" +
          std::string("    \"gone\": 7,\n"));
  corvane_test::write_file(path(), text);
  make_window();
  ASSERT_EQ(win()._output_session_ids().size(), 6u);

  const Json read = base::parse_json_whole(text);
  // The output table must equal what the parser gives, the value 5 included. In the artifacts
  // table, "extra" is expected to keep only model_text and "gone" to be dropped.
  EXPECT_EQ(win()._output_sessions.json(), read["output_sessions"]);
  Json records = read["output_session_artifacts"];
  records["extra"] = Json{{"model_text", "m"}};
  records.erase("gone");
  EXPECT_EQ(win()._output_session_artifacts.json(), records);

  static const std::regex saved_at("\"saved_at\": \"[^\"]*\"");
  // The rewrite must match the text built from the window's own current state. Both sides mask
  // saved_at, so only the history is compared.
  auto expected = [&] {
    return std::regex_replace(sessions::session_file_text(win()._session_state()), saved_at,
                              "\"saved_at\": \"*\"");
  };
  win()._save_session();
  EXPECT_EQ(written(), expected());

  // Changed, added and removed entries among the kept ones.
  const std::string first_id = win()._output_session_ids().front();
  // An append, a snapshot change, a removed entry and a new session are mixed among entries read
  // from the file.
  win()._append_output("more\n", third_id);
  win()._record_output_session_artifacts(first_id, std::string("var changed;"));
  win()._output_sessions.erase(win()._output_session_ids().back());
  win()._begin_new_output_session("Solve: Solving model...");
  win()._save_session();
  EXPECT_EQ(written(), expected());
  // The third id's final text is the value the parser kept for that repeated id, followed by the
  // appended line.
  EXPECT_EQ(base::parse_json_whole(corvane_test::read_file(path()))["output_sessions"][third_id],
            read["output_sessions"][third_id].get<std::string>() + "more\n");
}

TEST_F(SessionFile, TablesThatDisagreeAreWrittenBackEachInItsOwnOrder) {
  // A hand-edited history: each table lists the sessions in another order, and some ids stand
  // in one table only. Every listed session has its row, time and label, so nothing is rebuilt.
  const std::string bullet = " \u2022 ";
  // Every id in the list has a display row, a label and a timestamp, so on loading nothing has to
  // be rebuilt and each table can keep its own order.
  Json state = {
      {"output_sessions", {{"s2", "two\n"}, {"s1", "one\n"}, {"orphan", "output only"}}},
      {"output_session_ids", {"s1", "s2", "s3"}},
      {"output_session_display",
       {{"s1", "T1" + bullet + "L1"}, {"s2", "T2" + bullet + "L2"}, {"s3", "T3" + bullet + "L3"}}},
      {"output_session_label", {{"s3", "L3"}, {"s2", "L2"}, {"s1", "L1"}, {"label only", "x"}}},
      {"output_session_timestamp", {{"s1", "T1"}, {"s3", "T3"}, {"s2", "T2"}}},
      {"output_session_artifacts",
       {{"s3", {{"model_text", "m"}, {"data_text", "d"}}},
        {"snapshot only", Json::object()},
        {"s1", {{"data_text", "d1"}}}}},
      {"current_output_session_id", "s1"},
      {"viewing_output_session_id", "s1"},
      {"model_file", nullptr},
      {"data_file", nullptr},
      {"saved_at", "*"},
  };
  // Written with the writer's own text function, so a faithful rewrite has to match it byte for
  // byte.
  corvane_test::write_file(path(), sessions::session_file_text(state));
  make_window();
  ASSERT_EQ(win()._output_session_ids().size(), 3u);
  win()._save_session();
  EXPECT_EQ(written(), sessions::session_file_text(state));

  // A change keeps its entry's place; an entry removed and added again goes to its table's end.
  win()._append_output("more\n", std::string("s2"));
  state["output_sessions"]["s2"] = "two\nmore\n";
  win()._output_session_label.erase("label only");
  win()._output_session_label["label only"] = "y";
  state["output_session_label"].erase("label only");
  state["output_session_label"]["label only"] = "y";
  win()._output_session_artifacts.erase("s3");
  state["output_session_artifacts"].erase("s3");
  win()._save_session();
  EXPECT_EQ(written(), sessions::session_file_text(state));
}

namespace {

// A state's text as a rewrite writes it.
std::string state_text(const sessions::SessionState& state) {
  // Joins the pieces handed out by write_session_state into one string.
  std::string text;
  sessions::write_session_state(state, [&](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace

TEST_F(SessionFile, ARewriteWritesTheHistoryAsItStoodWhenItsStateWasTaken) {
  corvane_test::write_file(path(), corvane_test::session_history_text(5));
  make_window();
  ASSERT_EQ(win()._output_session_ids().size(), 5u);
  // Index 2 is a session read from the file, so its entries are the file's bytes until changed.
  const std::string read_id = win()._output_session_ids()[2];  // kept as the file's bytes
  const std::string added_id = win()._clear_output("Solve: Solving model...");
  win()._append_output("first line\n", added_id);

  // The state goes to the writer thread, which holds it until the history changed in every way.
  const sessions::SessionState state = win()._session_snapshot();
  const std::string at_snapshot = state_text(state);
  {
    // The snapshot fixes its own saved_at, so the whole-state text only matches once that value is
    // copied in.
    Json whole = win()._session_state();
    whole["saved_at"] = state.members["saved_at"];
    EXPECT_EQ(at_snapshot, sessions::session_file_text(whole));
  }
  std::promise<void> changed;
  std::string rewritten;
  {
    // The callback waits on the shared future. Every change below therefore happens while the
    // writer holds the state, before the state is turned into text.
    sessions::SessionWriter writer([&, changes = changed.get_future().share()](
                                       const std::string&, const sessions::SessionState& held) {
      changes.wait();
      rewritten = state_text(held);
    });
    writer.submit(path(), state);

    win()._append_output("more\n", read_id);
    win()._append_output("second line\n", added_id);
    win()._record_output_session_artifacts(read_id, std::string("var changed;"));
    win()._output_session_label[added_id] = "renamed";
    win()._output_session_display.erase(win()._output_session_ids().back());
    win()._output_session_timestamp = Json::object();
    // The record is erased while ids[1] still names it; the next line then takes the id out of the
    // list.
    win()._output_history().erase(win()._output_session_ids()[1]);
    win()._output_session_ids().erase(win()._output_session_ids().begin() + 1);
    win()._clear_output("Generate: Asking...");
    // Releases the callback, and wait() returns once it has produced the rewritten text.
    changed.set_value();
    writer.wait();
  }
  // The held state must give the text of the moment it was taken, not of the history as it is now.
  EXPECT_EQ(rewritten, at_snapshot);
  EXPECT_NE(state_text(win()._session_snapshot()), at_snapshot);
  // The changes themselves stand in the history.
  EXPECT_EQ(win()._output_sessions[added_id], "Solve: Solving model...\nfirst line\nsecond line\n");
  EXPECT_EQ(win()._output_session_label[added_id], "renamed");
  // 5 read + 1 added = 6; one erased leaves 5; the "Generate" session makes 6 again.
  EXPECT_EQ(win()._output_session_ids().size(), 6u);
}

// In members, the ids member is null and the ids live in state.ids. The written text must equal a
// plain state whose member holds them as an array in that place, with "after" still following. The
// lists cover empty, one id, and ids with escapes, a NUL byte and a 0xff byte.
TEST(SessionFileIds, TheListOfIdsIsWrittenAsTheArrayItStandsFor) {
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"2025-06-01 00:00:00.000001"},
      {"caf\u00e9 \u2022", "q\"uote\\", "\x01\t\n", std::string("nul\0in", 6), "\xff bad"},
  };
  for (const auto& ids : lists) {
    sessions::SessionState state;
    state.members = {{"output_session_ids", nullptr}, {"after", 1}};
    state.ids = std::make_shared<const std::vector<std::string>>(ids);
    // Streaming the size labels which list failed.
    EXPECT_EQ(state_text(state),
              sessions::session_file_text({{"output_session_ids", ids}, {"after", 1}}))
        << ids.size();
  }
}
