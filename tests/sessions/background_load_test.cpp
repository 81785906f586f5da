// A long session file loaded after the first frame: the window shows first, the history
// arrives by itself, and whatever needs the history before then completes the load first, so
// nothing is lost, nothing typed is replaced, and no partial history is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/json.hpp"
#include "base/log.hpp"
#include "sessions/background_session_load.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kEarlier = 3;

class BackgroundLoad : public corvane_test::WindowTest {
 protected:
  BackgroundLoad() { build_in_setup_ = false; }
  void SetUp() override {
    WindowTest::SetUp();
    // Every session file counts as long; the thread starts at once and, when held, waits
    // after reading until the history is needed.
    SessionsPart::_background_session_load_bytes = 1;
    SessionsPart::_background_session_load_after_map = false;
    SessionsPart::_background_session_load_held = true;
    handler_ = base::log::get("velda.velda_ide_bootstrap").add_handler([this](const auto& r) {
      logged_.push_back(r.message.substr(0, r.message.find('\n')));
    });
  }
  void TearDown() override {
    base::log::get("velda.velda_ide_bootstrap").remove_handler(handler_);
    WindowTest::TearDown();
    SessionsPart::_background_session_load_bytes = SessionsPart::kBackgroundSessionLoadBytes;
    SessionsPart::_background_session_load_after_map.reset();
    SessionsPart::_background_session_load_held = false;
  }

  // A history of kEarlier sessions, its model and data editors bound to files unless not
  // `with_files`, written with `indent` as the window writes it (-1: all on one line).
  void start_with_history(bool with_files = true, int indent = 2) {
    corvane_test::write_file(workspace_->path("plan.mod"), "var x;\n");
    corvane_test::write_file(workspace_->path("plan.dat"), "n = 1;\n");
    Json state = Json::parse(corvane_test::session_history_text(kEarlier));
    if (with_files) {
      state["model_file"] = workspace_->path("plan.mod");
      state["data_file"] = workspace_->path("plan.dat");
    }
    original_ = state;
    corvane_test::write_file(workspace_->path(".velda_session"), state.dump(indent));
    make_window();
  }
  std::vector<std::string> ids_of(const Json& state) {
    return state.at("output_session_ids").get<std::vector<std::string>>();
  }
  std::vector<std::string> earlier_ids() { return ids_of(original_); }
  Json saved() { return Json::parse(corvane_test::read_file(workspace_->path(".velda_session"))); }
  int row_count() { return std::stoi(win().request_listbox.call({"index", "end"})); }
  std::string tab_title(const tk::Widget& page) {
    return win().editor_notebook.call({"tab", page.path(), "-text"});
  }
  bool loading() { return win()._background_session_load != nullptr; }
  void wait_mapped() {
    ASSERT_TRUE(pump_until([&] { return ip().call({"winfo", "ismapped", "."}) == "1"; }));
  }
  // The earlier sessions, each with its entries in the five tables, as the file gave them.
  void expect_earlier_sessions_in(const Json& state) {
    for (const char* table : {"output_sessions", "output_session_display", "output_session_label",
                              "output_session_timestamp", "output_session_artifacts"})
      for (const std::string& id : earlier_ids())
        EXPECT_EQ(state.at(table).at(id), original_.at(table).at(id)) << table << " " << id;
  }

  Json original_;
  std::vector<std::string> logged_;
  int handler_ = -1;
};

TEST_F(BackgroundLoad, TheWindowShowsBeforeTheHistoryWhichThenArrivesByItself) {
  start_with_history();
  // After the first turn and the map: the window is up, the history not yet in.
  wait_mapped();
  EXPECT_TRUE(loading());
  EXPECT_EQ(row_count(), 0);
  EXPECT_EQ(text_of(win().output_text), "");
  // The files the session names are bound already, as for a short history.
  EXPECT_EQ(text_of(win().model_text), "var x;\n");
  EXPECT_EQ(win().model_file, workspace_->path("plan.mod"));
  EXPECT_EQ(tab_title(win().model_frame), "Model: plan.mod");
  EXPECT_EQ(tab_title(win().data_frame), "Data: plan.dat");

  win()._background_session_load->release();
  ASSERT_TRUE(pump_until([&] { return row_count() == kEarlier; }));
  EXPECT_FALSE(loading());
  const std::string newest = earlier_ids().front();
  EXPECT_EQ(win().request_listbox.call({"curselection"}), "0");
  EXPECT_EQ(win()._viewing_output_session_id, newest);
  EXPECT_EQ(win()._current_output_session_id, newest);
  EXPECT_EQ(text_of(win().output_text),
            original_.at("output_sessions").at(newest).get<std::string>());
  EXPECT_EQ(text_of(win().model_text), "var x;\n");
  EXPECT_EQ(win().model_file, workspace_->path("plan.mod"));
  EXPECT_EQ(tab_title(win().model_frame), "Model: plan.mod");
  EXPECT_EQ(tab_title(win().data_frame), "Data: plan.dat");
}

TEST_F(BackgroundLoad, AWindowThatIsNotMappedYetLoadsOnceItIs) {
  // One CPU's rule: the thread starts with the map; here it must still come by itself.
  SessionsPart::_background_session_load_after_map = true;
  SessionsPart::_background_session_load_held = false;
  start_with_history();
  ASSERT_TRUE(pump_until([&] { return row_count() == kEarlier; }));
  EXPECT_FALSE(loading());
  EXPECT_EQ(tab_title(win().model_frame), "Model: plan.mod");
}

TEST_F(BackgroundLoad, ASessionOpenedBeforeTheArrivalFollowsTheEarlierOnesAndIsSaved) {
  start_with_history(false);
  wait_mapped();
  ASSERT_TRUE(loading());
  // Export with empty editors: a new output session and a warning.
  menu_invoke("File", "Export model...");
  EXPECT_FALSE(loading());
  ASSERT_EQ(row_count(), kEarlier + 1);
  const std::string fresh = win()._output_session_ids().front();
  std::vector<std::string> expected = {fresh};
  for (const std::string& id : earlier_ids()) expected.push_back(id);
  EXPECT_EQ(win()._output_session_ids(), expected);
  EXPECT_EQ(win().request_listbox.call({"get", 0}),
            win()._output_session_display[fresh].get<std::string>());
  EXPECT_EQ(win().request_listbox.call({"curselection"}), "0");
  EXPECT_EQ(win()._viewing_output_session_id, fresh);
  EXPECT_EQ(text_of(win().output_text), "Export model...\n");

  menu_invoke("File", "Exit");
  ASSERT_TRUE(win().destroyed());
  Json state = saved();
  EXPECT_EQ(ids_of(state), expected);
  expect_earlier_sessions_in(state);
  EXPECT_EQ(state.at("output_sessions").at(fresh), "Export model...\n");
}

TEST_F(BackgroundLoad, ClosingBeforeTheArrivalWritesTheWholeHistory) {
  struct Case {
    const char* name;
    bool started;  // whether the thread has started (else the close may run the load itself)
  };
  for (const Case& c : {Case{"thread reading", true}, Case{"thread waiting for the map", false}}) {
    SCOPED_TRACE(c.name);
    destroy_window();
    workspace_.reset();  // the old folder restores the working directory first
    workspace_ = std::make_unique<corvane_test::TempWorkspace>();
    // One CPU's rule, the window withdrawn at once: the thread has not started unless the map
    // was handled within the first turn.
    SessionsPart::_background_session_load_after_map = !c.started;
    start_with_history();
    if (!c.started) ip().call({"wm", "withdraw", "."});
    ASSERT_TRUE(loading());
    if (c.started) {
      EXPECT_TRUE(win()._background_session_load->started());
    }
    menu_invoke("File", "Exit");
    ASSERT_TRUE(win().destroyed());
    Json state = saved();
    EXPECT_EQ(ids_of(state), earlier_ids());
    expect_earlier_sessions_in(state);
    EXPECT_EQ(state.at("model_file"), workspace_->path("plan.mod"));
    EXPECT_EQ(state.at("viewing_output_session_id"), earlier_ids().front());
  }
}

TEST_F(BackgroundLoad, TextTypedBeforeTheArrivalIsKept) {
  struct Case {
    const char* name;
    int indent;         // of the session file
    const char* typed;  // the model editor's text after the key
    bool model_bound;
  };
  const std::vector<Case> cases = {
      {"the window's layout: bound before the first frame", 2, "zvar x;\n", true},
      {"another layout: bound on arrival, unless typed in", -1, "z", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    destroy_window();
    workspace_.reset();  // the old folder restores the working directory first
    workspace_ = std::make_unique<corvane_test::TempWorkspace>();
    start_with_history(true, c.indent);
    wait_mapped();
    win().model_text.call({"mark", "set", "insert", "1.0"});
    press(win().model_text, "<Key-z>");
    ASSERT_EQ(text_of(win().model_text), c.typed);
    win()._background_session_load->release();
    ASSERT_TRUE(pump_until([&] { return row_count() == kEarlier; }));
    // The edited editor keeps its text and its binding; the untouched one is bound.
    EXPECT_EQ(text_of(win().model_text), c.typed);
    EXPECT_EQ(win().model_file,
              c.model_bound ? std::optional(workspace_->path("plan.mod")) : std::nullopt);
    EXPECT_EQ(tab_title(win().model_frame), c.model_bound ? "Model: plan.mod" : "Model");
    EXPECT_EQ(text_of(win().data_text), "n = 1;\n");
    EXPECT_EQ(win().data_file, workspace_->path("plan.dat"));
    EXPECT_EQ(tab_title(win().data_frame), "Data: plan.dat");
  }
}

TEST_F(BackgroundLoad, NewSessionBeforeTheArrivalClearsTheWholeHistory) {
  start_with_history();
  wait_mapped();
  ASSERT_TRUE(loading());
  menu_invoke("File", "New Session");
  EXPECT_FALSE(loading());
  EXPECT_EQ(row_count(), 0);
  EXPECT_TRUE(win()._output_session_ids().empty());
  EXPECT_EQ(text_of(win().model_text), "");
  EXPECT_EQ(win().model_file, std::nullopt);
  EXPECT_EQ(tab_title(win().model_frame), "Model");
  EXPECT_EQ(text_of(win().output_text), "Session cleared.\n");
  EXPECT_FALSE(fs::exists(workspace_->path(".velda_session")));
  // Nothing of the old history comes back later, nor with the close.
  pump();
  EXPECT_EQ(row_count(), 0);
  menu_invoke("File", "Exit");
  ASSERT_TRUE(win().destroyed());
  EXPECT_TRUE(ids_of(saved()).empty());
}

TEST_F(BackgroundLoad, ADamagedLongFileIsMovedAsideWhenItArrives) {
  const std::string history = corvane_test::session_history_text(kEarlier);
  struct Case {
    const char* name;
    std::string bytes;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"truncated", history.substr(0, history.size() / 2), "Failed to read .velda_session"},
      {"top-level list", "[" + history + "]",
       "Failed to restore session state from .velda_session"},
  };
  SessionsPart::_background_session_load_held = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    destroy_window();
    workspace_.reset();  // the old folder restores the working directory first
    workspace_ = std::make_unique<corvane_test::TempWorkspace>();
    const std::string path = workspace_->path(".velda_session");
    corvane_test::write_file(path, c.bytes);
    logged_.clear();
    testing::internal::CaptureStderr();
    make_window();
    ASSERT_TRUE(pump_until([&] { return !loading(); }));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged_, std::vector<std::string>{c.log});
    EXPECT_FALSE(fs::exists(path));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(workspace_->dir()))
      if (entry.path().filename().string().rfind(".velda_session.damaged-", 0) == 0)
        aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(corvane_test::read_file(aside[0].string()), c.bytes);
    EXPECT_NE(said.find("it was kept as " + aside[0].string()), std::string::npos) << said;
    EXPECT_EQ(row_count(), 0);
    // A session opened now is written to a fresh file.
    menu_invoke("File", "Export model...");
    menu_invoke("File", "Exit");
    EXPECT_EQ(ids_of(saved()).size(), 1u);
  }
}

}  // namespace
