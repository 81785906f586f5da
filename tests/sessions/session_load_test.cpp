// Start-up from malformed and partial session files: what the window shows and logs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/log.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

// Both ids serve as keys in output_sessions and as history entries. The shared members list kB
// first, so kB becomes row 0 and kA row 1 in the cases below.
const std::string kA = "2026-01-02 10:00:00.000001";
const std::string kB = "2026-01-02 11:00:00.000002";

// One start-up scenario: the raw session file, then everything the window must show afterwards. An
// empty log means no message may be recorded, and an unset viewing or current means that id member
// must stay empty.
struct LoadCase {
  const char* name;
  std::string file;  // bytes of .velda_session
  std::string log;   // the message logged, "" for none
  std::vector<std::string> rows;
  // This holds Tk's curselection result as a string: "" when no row is selected, "0" for the first
  // row.
  std::string selected;  // the list's curselection
  std::string panel;
  std::optional<std::string> viewing, current;
};

class SessionLoad : public WindowTest {
 protected:
  // Each test must write its session file before the window starts, so start_with builds the
  // window instead of SetUp.
  SessionLoad() { build_in_setup_ = false; }
  void SetUp() override {
    WindowTest::SetUp();
    // Only the first line of each bootstrap message is kept, so expectations compare the headline
    // and ignore any detail on later lines.
    handler_ = base::log::get("velda.velda_ide_bootstrap").add_handler([this](const auto& r) {
      logged_.push_back(r.message.substr(0, r.message.find('\n')));
    });
  }
  void TearDown() override {
    // The handler's lambda captures this, so it is removed before the base teardown runs.
    base::log::get("velda.velda_ide_bootstrap").remove_handler(handler_);
    WindowTest::TearDown();
  }
  // A fresh folder whose session file holds `bytes`, and a window started in it.
  void start_with(const std::string& bytes, const std::function<void()>& prepare = nullptr) {
    // Destroying the earlier window first means the new window reads only this case's file.
    destroy_window();
    workspace_.reset();  // the old folder restores the working directory first
    workspace_ = std::make_unique<corvane_test::TempWorkspace>();
    // The window reads this file while it starts, so it must exist before make_window.
    corvane_test::write_file(workspace_->path(".velda_session"), bytes);
    // prepare runs between writing the file and starting the window. This lets a test replace the
    // file with something else.
    if (prepare) prepare();
    // This drops messages logged by the previous window's teardown, so only this start-up's
    // messages are checked.
    logged_.clear();
    make_window();
  }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    // "index end" returns the row count, so two rows give "2" and rows 0 and 1 are fetched.
    int n = std::stoi(win().request_listbox.call({"index", "end"}));
    for (int i = 0; i < n; ++i) out.push_back(win().request_listbox.call({"get", i}));
    return out;
  }
  std::vector<std::string> logged_;
  // This holds the id returned by add_handler, or -1 until SetUp registers it.
  int handler_ = -1;
};

TEST_F(SessionLoad, ToleratesMalformedFiles) {
  // These members are shared by the well-formed cases: two texts, plus a history that lists kB
  // before kA. Each case wraps them in braces.
  const std::string two = "\"output_sessions\": {\"" + kA + "\": \"text a\\n\", \"" + kB +
                          "\": \"text b\\n\"}, \"output_session_ids\": [\"" + kB + "\", \"" + kA +
                          "\"]";
  // A read failure covers bytes that do not parse: broken JSON, invalid UTF-8, a leading
  // byte-order mark, or a directory. A restore failure covers parsed content of the wrong shape,
  // such as a top-level array or a non-mapping member.
  const std::string failed_read = "Failed to read .velda_session";
  const std::string failed_restore = "Failed to restore session state from .velda_session";
  // With no viewed id, row 0 is selected and its text fills the panel. A listed viewed id selects
  // its own row. An unlisted viewed id still selects row 0, but leaves the panel empty and becomes
  // the current id as well. Null, empty-string and wrongly typed file members are ignored without
  // a message.
  const std::vector<LoadCase> cases = {
      {"not JSON", "{\"output_sessions\": ", failed_read, {}, "", "", {}, {}},
      {"not UTF-8", "{\"output_sessions\": {\"a\": \"\xff\"}}", failed_read, {}, "", "", {}, {}},
      {"byte-order mark", "\xEF\xBB\xBF{}", failed_read, {}, "", "", {}, {}},
      {"top-level array", "[1, 2]", failed_restore, {}, "", "", {}, {}},
      {"empty object", "{}", "", {}, "", "", {}, {}},
      {"only texts and ids", "{" + two + "}", "", {kB, kA}, "0", "text b\n", kB, kB},
      {"null ids and empty members",
       "{" + two + ", \"output_session_display\": null, \"current_output_session_id\": \"\", " +
           "\"viewing_output_session_id\": null, \"model_file\": 0, \"data_file\": false}",
       "",
       {kB, kA},
       "0",
       "text b\n",
       kB,
       kB},
      {"viewed id in the list",
       "{" + two + ", \"current_output_session_id\": \"" + kB + "\", " +
           "\"viewing_output_session_id\": \"" + kA + "\"}",
       "",
       {kB, kA},
       "1",
       "text a\n",
       kA,
       kB},
      {"viewed id not in the list",
       "{" + two + ", \"viewing_output_session_id\": \"gone\"}",
       "",
       {kB, kA},
       "0",
       "",
       "gone",
       "gone"},
      {"artifacts not a mapping",
       "{" + two + ", \"output_session_artifacts\": [1]}",
       failed_restore,
       {},
       "",
       "",
       {},
       {}},
      {"texts not a mapping", "{\"output_sessions\": [\"x\"]}", failed_restore, {}, "", "", {}, {}},
      {"an id that is not text",
       "{\"output_session_ids\": [1]}",
       failed_restore,
       {},
       "",
       "",
       {},
       {}},
      // A row text of another kind counts as missing: the row shows the id.
      {"a row text that is not text",
       "{" + two + ", \"output_session_display\": {\"" + kB + "\": 5}}",
       "",
       {kB, kA},
       "0",
       "text b\n",
       kB,
       kB},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder and window per case keeps state from an earlier case out.
    start_with(c.file);
    // The streamed front() is evaluated only if the expectation fails, and that only happens when
    // something was logged.
    if (c.log.empty())
      EXPECT_TRUE(logged_.empty()) << logged_.front();
    else
      EXPECT_EQ(logged_, std::vector<std::string>{c.log});
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(win().request_listbox.call({"curselection"}), c.selected);
    EXPECT_EQ(text_of(win().output_text), c.panel);
    EXPECT_EQ(win()._viewing_output_session_id, c.viewing);
    EXPECT_EQ(win()._current_output_session_id, c.current);
  }
}

TEST_F(SessionLoad, RebuildsTimestampsAndLabelsFromRowTexts) {
  const std::string ts = "2026-01-02 10:00:00";
  const std::string bullet = " \u2022 ";
  // Row texts of the form "stamp • label" are split at the first bullet. s2 keeps its stored stamp
  // and gets the label "a • b". s3, with no bullet, uses "plain" for both values. s4 has no row
  // text, so its id fills both.
  Json file = {
      {"output_sessions", Json::object()},
      {"output_session_ids", {"s1", "s2", "s3", "s4"}},
      {"output_session_display",
       {{"s1", ts + bullet + "Solve (2)"},
        {"s2", ts + bullet + "a" + bullet + "b"},
        {"s3", "plain"}}},
      {"output_session_timestamp", {{"s2", ts}}},
      {"output_session_label", Json::object()},
      {"output_session_artifacts",
       {{"s1", {{"model_text", nullptr}, {"other", 1}}},
        {"s2", "dropped"},
        {"s3", {{"data_text", 5}, {"model_text", false}}},
        {"s4", Json::object()}}},
  };
  start_with(file.dump());
  EXPECT_TRUE(logged_.empty());
  const Json& stamps = win()._output_session_timestamp;
  const Json& labels = win()._output_session_label;
  EXPECT_EQ(stamps.at("s1"), ts);
  EXPECT_EQ(labels.at("s1"), "Solve (2)");
  EXPECT_EQ(labels.at("s2"), "a" + bullet + "b");
  EXPECT_EQ(stamps.at("s3"), "plain");
  EXPECT_EQ(labels.at("s3"), "plain");
  EXPECT_EQ(stamps.at("s4"), "s4");
  EXPECT_EQ(labels.at("s4"), "s4");
  // Rebuilding the stamp and label does not add a display text, yet the row for s4 still shows the
  // id.
  EXPECT_FALSE(win()._output_session_display.contains("s4"));
  EXPECT_EQ(rows(), (std::vector<std::string>{ts + bullet + "Solve (2)",
                                              ts + bullet + "a" + bullet + "b", "plain", "s4"}));
  // Non-mapping artifact entries (s2) and keys other than model_text and data_text are dropped.
  // null and false become "", and the number 5 becomes "5".
  EXPECT_EQ(win()._output_session_artifacts.dump(),
            Json({{"s1", {{"model_text", ""}}},
                  {"s3", {{"model_text", ""}, {"data_text", "5"}}},
                  {"s4", Json::object()}})
                .dump());
}

// The duplicate id "b" gets one rebuilt stamp and label, in first-appearance order. Labels already
// in the file, like "c", are kept ahead of the rebuilt ones.
TEST_F(SessionLoad, RebuiltEntriesFollowTheHistoryOrderOnceEach) {
  const std::string bullet = " \u2022 ";
  Json file = {{"output_sessions", Json::object()},
               {"output_session_ids", {"b", "a", "b"}},
               {"output_session_display", {{"a", "A" + bullet + "x"}, {"b", "B"}}},
               {"output_session_label", {{"c", "kept"}}}};
  start_with(file.dump());
  EXPECT_EQ(win()._output_session_timestamp.dump(), Json({{"b", "B"}, {"a", "A"}}).dump());
  EXPECT_EQ(win()._output_session_label.dump(),
            Json({{"c", "kept"}, {"b", "B"}, {"a", "x"}}).dump());
  // The list has one row per history entry, so "b" appears twice.
  EXPECT_EQ(rows(), (std::vector<std::string>{"B", "A" + bullet + "x", "B"}));
}

// Both model_file and data_file name the same path. Only a readable, regular UTF-8 file is bound;
// CR LF and lone CR become LF, turning "a\r\nb\rc\n" into "a\nb\nc\n". Any other path leaves the
// file unset, the editor empty and the tab showing its bare title.
TEST_F(SessionLoad, BindsOnlyReadableRegularFiles) {
  struct FileCase {
    const char* name;
    std::function<std::string(const std::string& dir)> make;  // gives the path named in the file
    bool bound;
  };
  const std::vector<FileCase> cases = {
      {"regular file with CR line ends",
       [](const std::string& d) {
         corvane_test::write_file(d + "/m.mod", "a\r\nb\rc\n");
         return d + "/m.mod";
       },
       true},
      {"missing file", [](const std::string& d) { return d + "/none.mod"; }, false},
      {"FIFO",
       [](const std::string& d) {
         mkfifo((d + "/pipe.mod").c_str(), 0600);
         return d + "/pipe.mod";
       },
       false},
      {"device", [](const std::string&) { return std::string("/dev/zero"); }, false},
      {"folder", [](const std::string& d) { return d; }, false},
      {"not UTF-8",
       [](const std::string& d) {
         corvane_test::write_file(d + "/bad.mod", "\xff\xfe");
         return d + "/bad.mod";
       },
       false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string named;
    destroy_window();
    workspace_.reset();  // the old folder restores the working directory first
    workspace_ = std::make_unique<corvane_test::TempWorkspace>();
    // The path is made inside the new folder first, because the session file must name it.
    named = c.make(workspace_->dir());
    corvane_test::write_file(workspace_->path(".velda_session"),
                             Json({{"model_file", named}, {"data_file", named}}).dump());
    make_window();
    for (const auto& [file, editor, page, title] :
         {std::tuple{win().model_file, win().model_text, win().model_frame, "Model"},
          std::tuple{win().data_file, win().data_text, win().data_frame, "Data"}}) {
      if (c.bound) {
        EXPECT_EQ(file, named);
        EXPECT_EQ(text_of(editor), "a\nb\nc\n");
        // A bound file's tab reads "Model: m.mod", its title followed by the base name.
        EXPECT_EQ(win().editor_notebook.call({"tab", page.path(), "-text"}),
                  std::string(title) + ": m.mod");
      } else {
        EXPECT_EQ(file, std::nullopt);
        EXPECT_EQ(text_of(editor), "");
        EXPECT_EQ(win().editor_notebook.call({"tab", page.path(), "-text"}), title);
      }
    }
  }
}

// A directory at the session path is reported exactly like unparsable bytes, and the history stays
// empty.
TEST_F(SessionLoad, AFolderInPlaceOfTheFileIsAReadFailure) {
  start_with("", [&] {
    // start_with has already written a regular file here, so it must be removed before a directory
    // can take its name.
    std::filesystem::remove(workspace_->path(".velda_session"));
    std::filesystem::create_directory(workspace_->path(".velda_session"));
  });
  EXPECT_EQ(logged_, std::vector<std::string>{"Failed to read .velda_session"});
  EXPECT_TRUE(win()._output_session_ids().empty());
}

}  // namespace
