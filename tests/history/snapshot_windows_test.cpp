/*
 * Checks the Preview and Diff windows opened from a history row. tabs_of walks a window's notebook
 * and, for each page, takes the first Text widget found depth-first, recording the tab title, the
 * whole text and the widget state. Windows are then compared as lists of Tab values. Preview shows
 * one read-only tab per field present in the snapshot. Diff shows Model and Data tabs, each with a
 * header and a line comparison against the current editor text. Without a snapshot, only a Models
 * box appears.
 */
#include <gtest/gtest.h>

#include "tests/history/history_fixture.hpp"

namespace {

using history_test::HistoryTest;

class SnapshotWindows : public HistoryTest {
 protected:
  // The defaulted equality lets whole tab lists be compared with EXPECT_EQ.
  struct Tab {
    std::string title;
    std::string content;
    std::string state;
    bool operator==(const Tab&) const = default;
  };
  // The tabs of a snapshot window, in order, with the text each one shows.
  std::vector<Tab> tabs_of(const std::string& window) {
    std::vector<Tab> out;
    const std::string notebook = window + ".notebook";
    for (const auto& page : items_of(ip().call_obj({notebook, "tabs"}))) {
      std::string text = find_text(page);
      // "end-1c" leaves out the newline that a Text widget always keeps at its end.
      out.push_back({ip().call({notebook, "tab", page, "-text"}),
                     ip().call({text, "get", "1.0", "end-1c"}),
                     ip().call({text, "cget", "-state"})});
    }
    return out;
  }
  // Searches depth-first and returns the first widget of class Text, or "" if the subtree has
  // none.
  std::string find_text(const std::string& parent) {
    for (const auto& child : items_of(ip().call_obj({"winfo", "children", parent}))) {
      if (ip().call({"winfo", "class", child}) == "Text") return child;
      if (std::string found = find_text(child); !found.empty()) return found;
    }
    return "";
  }
};

TEST_F(SnapshotWindows, WithoutASnapshotOnlyTheModelsBoxShows) {
  for (const char* entry : {"Preview", "Diff"}) {
    dialogs().clear();
    // With the popup index reset, no session is chosen, so each call shows only the Models box.
    win()._last_request_popup_index.reset();
    if (std::string(entry) == "Preview")
      win()._show_session_model_preview();
    else
      win()._show_session_model_diff();
    ASSERT_EQ(boxes().size(), 1u) << entry;
    EXPECT_EQ(boxes()[0].option("-title"), "Models") << entry;
    EXPECT_EQ(boxes()[0].option("-message"),
              "No saved model/data pair is associated with the selected session.")
        << entry;
  }
  EXPECT_TRUE(toplevels_titled("Preview Session Model").empty());
  EXPECT_TRUE(toplevels_titled("Diff Against Current Model").empty());
}

TEST_F(SnapshotWindows, PreviewShowsOneReadOnlyPlainTabPerSnapshotField) {
  const auto ids = open_sessions({"Solve: a"});
  struct Case {
    const char* name;
    Json record;
    std::vector<Tab> tabs;
  };
  // An empty model_text still yields a Model tab, and a record without model_text yields no Model
  // tab.
  const std::vector<Case> cases = {
      {"data only", Json{{"data_text", "n = 3;"}}, {{"Data", "n = 3;", "disabled"}}},
      {"empty model text", Json{{"model_text", ""}}, {{"Model", "", "disabled"}}},
      {"both",
       Json{{"model_text", "m"}, {"data_text", "d"}},
       {{"Model", "m", "disabled"}, {"Data", "d", "disabled"}}},
  };
  for (const auto& c : cases) {
    win()._output_session_artifacts[ids[0]] = c.record;
    choose(0, "Preview");
    const auto windows = toplevels_titled("Preview Session Model");
    ASSERT_FALSE(windows.empty()) << c.name;
    const std::string window = windows.back();
    EXPECT_EQ(tabs_of(window), c.tabs) << c.name;
    // The first tab is selected, the window is transient for the main window, and its text carries
    // no tags besides sel.
    EXPECT_EQ(ip().call({window + ".notebook", "index", "current"}), "0") << c.name;
    EXPECT_EQ(ip().call({"wm", "transient", window}), ".") << c.name;
    EXPECT_EQ(ip().call({find_text(window), "tag", "names"}), "sel") << c.name;
    // The Close button destroys the window, so each case starts with no preview left open.
    ip().call({window + ".close", "invoke"});
    EXPECT_EQ(ip().call({"winfo", "exists", window}), "0") << c.name;
  }
}

TEST_F(SnapshotWindows, DiffOfAnUnchangedModelShowsNoChange) {
  set_text(win().model_text, "x\ny\n\n");
  set_text(win().data_text, "");
  const auto ids = open_sessions({"Solve: a"});  // snapshot without trailing newlines
  choose(0, "Diff");
  const auto windows = toplevels_titled("Diff Against Current Model");
  ASSERT_EQ(windows.size(), 1u);
  // Each diff tab starts with this header. Lines follow with "  " for common, "- " for removed and
  // "+ " for added, and an empty data side shows the header alone.
  const std::string header = "--- Historical\n+++ Current\n\n";
  EXPECT_EQ(tabs_of(windows[0]), (std::vector<Tab>{{"Model", header + "  x\n  y\n", "disabled"},
                                                   {"Data", header, "disabled"}}));
}

TEST_F(SnapshotWindows, DiffComparesTheSnapshotWithTheWholeEditorText) {
  set_text(win().model_text, "x\ny\n\n");
  set_text(win().data_text, "");
  const auto ids = open_sessions({"Solve: a"});  // snapshot without trailing newlines
  // Only the model editor changes after the snapshot, so y becomes removed and z added between the
  // common x and the end.
  set_text(win().model_text, "x\nz\n\n");
  choose(0, "Diff");
  const auto windows = toplevels_titled("Diff Against Current Model");
  ASSERT_EQ(windows.size(), 1u);
  const std::string header = "--- Historical\n+++ Current\n\n";
  EXPECT_EQ(tabs_of(windows[0]),
            (std::vector<Tab>{{"Model", header + "  x\n- y\n+ z\n", "disabled"},
                              {"Data", header, "disabled"}}));
  EXPECT_EQ(ip().call({find_text(windows[0]), "cget", "-background"}), "#ffffff");

  // A second Diff opens another window rather than reusing the first, and closing the first leaves
  // one.
  choose(0, "Diff");
  EXPECT_EQ(toplevels_titled("Diff Against Current Model").size(), 2u);
  ip().call({windows[0] + ".close", "invoke"});
  EXPECT_EQ(toplevels_titled("Diff Against Current Model").size(), 1u);
}

}  // namespace
