/*
 * Checks Change label. The relabel helper registers a callback for the dialog, records the offered
 * text, types a new label and leaves the dialog by a button or key, and choose then opens the
 * dialog from a row's menu. Labels are trimmed and limited to 50 code points. A valid label turns
 * the row into timestamp, bullet and label, and it reaches the session file. An invalid label
 * shows an error box and keeps the old one. Other tests cover the text offered when the label or
 * timestamp is missing, and the dialog's modality.
 */
#include <gtest/gtest.h>

#include "tests/history/history_fixture.hpp"

namespace {

using history_test::HistoryTest;

class Relabel : public HistoryTest {
 protected:
  // Chooses "Change label" on `row`; once the dialog shows, notes the offered text, types
  // `typed` into the entry and leaves the dialog by `key` ("ok", "cancel", "<Return>",
  // "<Escape>").
  std::string relabel(int row, const std::string& typed, const std::string& key) {
    std::string offered;
    // The callback is registered before choose, since the dialog appears during that call; typed
    // and key are captured by value.
    when_shown("Change label", [&, typed, key](const std::string& dlg) {
      const std::string entry = dlg + ".frame.entry";
      offered = ip().call({entry, "get"});
      // The entry is emptied from 0 to end before inserting, so the typed text fully replaces the
      // offered one.
      ip().call({entry, "delete", 0, "end"});
      ip().call({entry, "insert", 0, typed});
      if (key == "ok" || key == "cancel") {
        ip().call({dlg + ".frame.buttons." + key, "invoke"});
      } else {
        // Return and Escape are sent to the Cancel button while it has focus. The cases expect
        // Return to accept and Escape to cancel even so.
        focus_on(dlg + ".frame.buttons.cancel");
        ip().call({"event", "generate", dlg + ".frame.buttons.cancel", key});
      }
    });
    choose(row, "Change label");
    return offered;
  }
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(Relabel, LabelsAreTrimmedAndCountedInCodePoints) {
  struct Case {
    const char* name;
    std::string typed;
    const char* key;
    std::string stored;  // the label afterwards
    const char* box;     // message of the error box, "" for none
  };
  // 25 two-byte, 24 three-byte and one four-byte UTF-8 characters: 50 code points but 126 bytes,
  // so only a code-point count accepts it.
  const std::string fifty = repeat("\u00e9", 25) + repeat("\u4e2d", 24) + "\U0001F600";
  // "Export" is the label derived from "Export model...". Blanks include a tab and U+3000, which
  // trimming removes, leaving an empty label.
  const std::vector<Case> cases = {
      {"50 non-ASCII characters by OK", fifty, "ok", fifty, ""},
      {"51 characters", fifty + "x", "ok", "Export",
       "The session label cannot exceed 50 characters."},
      {"blanks only", " \t\u3000 ", "ok", "Export", "The session label cannot be empty."},
      {"surrounding blanks removed, Return on Cancel accepts", "  Tidy run \n", "<Return>",
       "Tidy run", ""},
      {"Escape cancels", "ignored", "<Escape>", "Export", ""},
      {"Cancel button", "ignored", "cancel", "Export", ""},
  };
  for (const auto& c : cases) {
    fresh_window();
    const auto ids = open_sessions({"Export model...", "Solve: Solving model..."});
    const std::string timestamp = win()._output_session_timestamp[ids[1]];
    const auto before = rows();
    const std::string offered = relabel(1, c.typed, c.key);
    EXPECT_EQ(offered, "Export") << c.name;
    EXPECT_EQ(win()._output_session_label[ids[1]], c.stored) << c.name;
    // An unchanged label keeps the original row. Otherwise the row is the stored timestamp, " • "
    // and the new label, for example "<timestamp> • Tidy run".
    const std::string row = c.stored == "Export" ? before[1] : timestamp + " \u2022 " + c.stored;
    EXPECT_EQ(rows(), (std::vector<std::string>{before[0], row})) << c.name;
    EXPECT_EQ(win()._output_session_display[ids[1]], row) << c.name;
    EXPECT_EQ(selected_rows(), "1") << c.name;
    if (*c.box) {
      ASSERT_EQ(boxes().size(), 1u) << c.name;
      EXPECT_EQ(boxes()[0].option("-title"), "Change label") << c.name;
      EXPECT_EQ(boxes()[0].option("-icon"), "error") << c.name;
      EXPECT_EQ(boxes()[0].option("-message"), c.box) << c.name;
    } else {
      EXPECT_TRUE(boxes().empty()) << c.name;
    }
    // In every case, the dialog is gone once relabel returns.
    EXPECT_TRUE(toplevels_titled("Change label").empty()) << c.name;
  }
}

// After OK, the saved JSON holds the new label and the same display string the window shows.
TEST_F(Relabel, NewLabelReachesTheSessionFile) {
  const auto ids = open_sessions({"Solve: a", "Solve: b"});
  relabel(0, "Kept", "ok");
  const Json saved = Json::parse(corvane_test::read_file(workspace_->path(".velda_session")));
  EXPECT_EQ(saved["output_session_label"][ids[0]], "Kept");
  EXPECT_EQ(saved["output_session_display"][ids[0]], win()._output_session_display[ids[0]]);
}

// With no stored label, the offered text is the display after its timestamp prefix, "Solve (2)".
// An empty display offers "Session" instead.
TEST_F(Relabel, WithoutAStoredLabelOrTimestampTheRowAndTheIdStandIn) {
  const auto ids = open_sessions({"Solve: a"});
  const std::string ts = win()._output_session_timestamp[ids[0]];
  win()._output_session_label.erase(ids[0]);
  win()._output_session_display[ids[0]] = ts + " \u2022 Solve (2)";
  EXPECT_EQ(relabel(0, "x", "cancel"), "Solve (2)");
  win()._output_session_display[ids[0]] = "";
  EXPECT_EQ(relabel(0, "x", "cancel"), "Session");

  // Without a display timestamp the id stands in for it, in the prefix and in the new row.
  win()._output_session_timestamp.erase(ids[0]);
  win()._output_session_display[ids[0]] = ids[0] + " \u2022 Old";
  EXPECT_EQ(relabel(0, "New", "ok"), "Old");
  EXPECT_EQ(rows(), std::vector<std::string>{ids[0] + " \u2022 New"});
}

// _ask_short_text is called directly. The dialog holds the grab, is transient for ".", cannot be
// resized, shows the prompt and starts with its text selected; Cancel yields nullopt.
TEST_F(Relabel, TheDialogIsModalAndAsksForAShortLabel) {
  bool checked = false;
  when_shown("Change label", [&](const std::string& dlg) {
    EXPECT_EQ(ip().call({"grab", "current"}), dlg);
    EXPECT_EQ(ip().call({"wm", "transient", dlg}), ".");
    EXPECT_EQ(ip().call({"wm", "resizable", dlg}), "0 0");
    EXPECT_EQ(ip().call({dlg + ".frame.prompt", "cget", "-text"}),
              "Enter a short label (max 50 characters):");
    EXPECT_EQ(ip().call({dlg + ".frame.entry", "selection", "present"}), "1");
    checked = true;
    ip().call({dlg + ".frame.buttons.cancel", "invoke"});
  });
  EXPECT_EQ(
      win()._ask_short_text("Change label", "Enter a short label (max 50 characters):", "start"),
      std::nullopt);
  EXPECT_TRUE(checked);
}

}  // namespace
