// What each save and the working-file writer put on disk, byte for byte, and how files read.
#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "tests/editors/editors_fixture.hpp"

using corvane_test::EditorsTest;

namespace {

// Adds nothing to EditorsTest; the tests below use its window, its dialog answers and its
// workspace folder.
class EditorFiles : public EditorsTest {};

// One text typed into both editors, with the bytes each save rule should leave in the file.
struct ContentCase {
  const char* name;
  std::string editor;    // text typed into both editors
  std::string kept;      // what Save of the model writes
  std::string stripped;  // what Save of the data, both Save As and the working files write
};

// Traced from the rows: "x\ny\n\n" stays whole under the model's Save but becomes "x\ny" under the
// other rule. Only trailing line feeds go, so "end\r\n\n" keeps its carriage return as "end\r",
// and a trailing space after the last line feed survives both rules.
TEST_F(EditorFiles, EachSaveWritesItsOwnTrailingNewlineRule) {
  const std::vector<ContentCase> cases = {
      {"plain", "param n = 3;", "param n = 3;", "param n = 3;"},
      {"two trailing line feeds", "x\ny\n\n", "x\ny\n\n", "x\ny"},
      {"empty editor", "", "", ""},
      {"e acute", "caf\xC3\xA9\n", "caf\xC3\xA9\n", "caf\xC3\xA9"},
      {"astral with blank last line", "\xF0\x9F\x98\x80 \n ", "\xF0\x9F\x98\x80 \n ",
       "\xF0\x9F\x98\x80 \n "},
      {"carriage return before line feeds", "end\r\n\n", "end\r\n\n", "end\r"},
  };
  // Each save, with the file bound beforehand or picked in the save dialog. Save As is
  // pointed at the file it is bound to, which it rewrites by its own rule.
  struct Write {
    const char* name;
    // Called as (win().*w.save)(), so one loop drives all six save commands on the same window.
    void (EditorsPart::*save)();  // a member of the part that declares it
    // With bound set, the file is set before the save; with asks set, the save dialog is answered
    // with the same path.
    bool bound, asks, keeps_line_feeds;
  };
  const std::vector<Write> writes = {
      {"bound.mod", &EditorsPart::save_model, true, false, true},
      {"picked.mod", &EditorsPart::save_model, false, true, true},
      {"bound.dat", &EditorsPart::save_data, true, false, false},
      {"picked.dat", &EditorsPart::save_data, false, true, false},
      {"as.mod", &EditorsPart::save_model_as, true, true, false},
      {"as.dat", &EditorsPart::save_data_as, true, true, false},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The round number prefixes every file name, as in "1bound.mod", so each case writes new files
    // and never reads a file left by an earlier case.
    std::string tag = std::to_string(++round);
    set_text(win().model_text, c.editor);
    set_text(win().data_text, c.editor);
    ASSERT_EQ(text_of(win().model_text), c.editor);

    for (const Write& w : writes) {
      SCOPED_TRACE(w.name);
      std::string path = workspace_->path(tag + w.name);
      bool is_model = std::string(w.name).ends_with(".mod");
      // Chosen by the name's ".mod" suffix, so the Save As rows check the same binding as their
      // plain Save rows.
      std::optional<std::string>& binding = is_model ? win().model_file : win().data_file;
      // Cleared first, so a picked row starts unbound even after a bound row set the binding.
      binding.reset();
      if (w.bound) binding = path;
      if (w.asks) dialogs().answer("tk_getSaveFile", path);
      // Counted before the save, so a row that asks must add exactly one dialog call, and a bound
      // row must add none.
      size_t asked = dialogs().calls_of("tk_getSaveFile").size();
      (win().*w.save)();
      EXPECT_EQ(dialogs().calls_of("tk_getSaveFile").size(), asked + (w.asks ? 1 : 0));
      // A picked save leaves the editor bound to the file it wrote.
      EXPECT_EQ(binding, path);
      EXPECT_EQ(corvane_test::read_file(path), w.keeps_line_feeds ? c.kept : c.stripped);
    }

    // With both editors unbound, the working-file writer falls back to the two fixed files under
    // tmp.
    win().model_file.reset();
    win().data_file.reset();
    auto [model_path, data_path] = win()._ensure_model_data_saved();
    ASSERT_EQ(model_path, workspace_->path("tmp/temp_model.mod"));
    ASSERT_EQ(data_path, workspace_->path("tmp/temp_data.dat"));
    EXPECT_EQ(corvane_test::read_file(*model_path), c.stripped);
    EXPECT_EQ(corvane_test::read_file(*data_path), c.stripped);
  }
  EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
}

// The lone carriage return at the very end also becomes a line feed.
TEST_F(EditorFiles, OpenReadsUtf8AndMakesCrLfAndCrLineFeeds) {
  corvane_test::write_file(workspace_->path("crlf.mod"),
                           "a\r\nb\rc\r\n\r\n\xC3\xA9 \xF0\x9F\x98\x80\r");
  corvane_test::write_file(workspace_->path("plain.dat"), "d = 1;\n");
  dialogs().answer("tk_getOpenFile", workspace_->path("crlf.mod"));
  win().open_model();
  dialogs().answer("tk_getOpenFile", workspace_->path("plain.dat"));
  win().open_data();
  EXPECT_EQ(text_of(win().model_text), "a\nb\nc\n\n\xC3\xA9 \xF0\x9F\x98\x80\n");
  EXPECT_EQ(text_of(win().data_text), "d = 1;\n");
  // Save writes back plain line feeds and the same UTF-8.
  win().save_model();
  // Still ends in a line feed, because the model's Save keeps trailing line feeds.
  EXPECT_EQ(corvane_test::read_file(workspace_->path("crlf.mod")),
            "a\nb\nc\n\n\xC3\xA9 \xF0\x9F\x98\x80\n");
}

TEST_F(EditorFiles, WorkingFilesGoToTargetsThenBoundFilesAndTmpIsAlwaysMade) {
  // The working files strip trailing line feeds, so this text becomes "m  ", with its trailing
  // spaces kept.
  set_text(win().model_text, "m  \n\n\n");
  set_text(win().data_text, "");
  win().model_file = workspace_->path("bound.mod");
  win().data_file = workspace_->path("bound.dat");
  // The empty data editor must overwrite these bytes with an empty file.
  corvane_test::write_file(workspace_->path("bound.dat"), "old data");
  auto bound = win()._ensure_model_data_saved();
  EXPECT_EQ(bound.first, workspace_->path("bound.mod"));
  EXPECT_EQ(bound.second, workspace_->path("bound.dat"));
  EXPECT_EQ(corvane_test::read_file(workspace_->path("bound.mod")), "m  ");
  EXPECT_EQ(corvane_test::read_file(workspace_->path("bound.dat")), "");
  // The tmp folder is made even though both files went to their bound paths.
  EXPECT_TRUE(base::exists(workspace_->path("tmp")));

  // An empty target counts as none; a given one wins over the bound file.
  auto targeted = win()._ensure_model_data_saved(std::string(), workspace_->path("t.dat"));
  EXPECT_EQ(targeted.first, workspace_->path("bound.mod"));
  EXPECT_EQ(targeted.second, workspace_->path("t.dat"));
  // A target only redirects the write: the editor stays bound to its file, and its tab title stays
  // "Data".
  EXPECT_EQ(win().data_file, workspace_->path("bound.dat"));
  EXPECT_EQ(tab_title(win().data_frame), "Data");
}

TEST_F(EditorFiles, AFileNamedTmpFailsEveryCallWithTheSaveErrorBox) {
  corvane_test::write_file(workspace_->path("tmp"), "in the way");
  set_text(win().model_text, "m");
  win().model_file = workspace_->path("bound.mod");
  win().data_file = workspace_->path("bound.dat");
  auto result = win()._ensure_model_data_saved();
  // Both paths are empty, so neither editor's file counts as written.
  EXPECT_FALSE(result.first);
  EXPECT_FALSE(result.second);
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].option("-title"), "Save Error");
  EXPECT_EQ(boxes[0].option("-icon"), "error");
  EXPECT_EQ(boxes[0].option("-message"), "Failed to write temp files: [Errno 17] File exists: '" +
                                             workspace_->path("tmp") + "'");
  // The bound model file is never created, so the failure comes before any editor text is written.
  EXPECT_FALSE(base::exists(workspace_->path("bound.mod")));
  EXPECT_EQ(win().model_file, workspace_->path("bound.mod"));
}

}  // namespace
