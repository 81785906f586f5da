// Damaged session and settings files: the window starts, says where the unreadable file was
// kept, keeps it aside instead of overwriting it, and loses nothing that was good.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/window_fixture.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kId = "2026-01-02 10:00:00.000001";
const std::string kGoodSession = "{\"output_sessions\": {\"" + kId +
                                 "\": \"kept text\\n\"}, \"output_session_ids\": [\"" + kId +
                                 "\"]}";
const std::string kGoodSettings = "{\"theme\": \"flatly\", \"font-size\": 14}";
const std::string kNotes = "my notes, not settings";

// One way a file can be damaged: what is put in its place.
struct Damage {
  const char* name;
  std::string bytes;  // written as a regular file unless `kind` says otherwise
  enum Kind { kFile, kFifo, kFolder, kLinkToNotes, kUnreadable } kind = kFile;
};

std::vector<Damage> damages(const std::string& good, const std::string& wrong_kind) {
  return {
      {"truncated", good.substr(0, good.size() / 2)},
      {"one invalid byte", "{\"theme\": \"\xff\"}"},
      {"byte-order mark", "\xEF\xBB\xBF" + good},
      {"NUL byte", std::string("{\"a\": \0}", 8)},
      {"trailing garbage", good + " x"},
      {"member of the wrong kind", wrong_kind},
      {"nested 30,000 deep", std::string(30000, '[') + std::string(30000, ']')},
      {"FIFO", "", Damage::kFifo},
      {"folder", "", Damage::kFolder},
      {"link to an unrelated file", "", Damage::kLinkToNotes},
      {"unreadable", good, Damage::kUnreadable},
  };
}

class DamagedFiles : public corvane_test::WindowTest {
 protected:
  DamagedFiles() { build_in_setup_ = false; }

  // A fresh folder with `damage` at `path_of(workspace)` and the other file good; a window
  // started in it. Gives what the start printed on standard error.
  std::string start_with(const Damage& damage, bool settings_damaged,
                         const std::string& notes_text = kNotes) {
    destroy_window();
    workspace_.reset();
    workspace_ = std::make_unique<corvane_test::TempWorkspace>();
    fs::create_directories(workspace_->config_dir() + "/corvane");
    damaged_ = settings_damaged ? workspace_->settings_path() : workspace_->path(".velda_session");
    notes_ = workspace_->path("notes.txt");
    corvane_test::write_file(notes_, notes_text);
    corvane_test::write_file(
        settings_damaged ? workspace_->path(".velda_session") : workspace_->settings_path(),
        settings_damaged ? kGoodSession : kGoodSettings);
    switch (damage.kind) {
      case Damage::kFile:
      case Damage::kUnreadable:
        corvane_test::write_file(damaged_, damage.bytes);
        if (damage.kind == Damage::kUnreadable) chmod(damaged_.c_str(), 0);
        break;
      case Damage::kFifo:
        mkfifo(damaged_.c_str(), 0600);
        break;
      case Damage::kFolder:
        fs::create_directory(damaged_);
        break;
      case Damage::kLinkToNotes:
        fs::create_symlink(notes_, damaged_);
        break;
    }
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    make_window();
    printed_ = testing::internal::GetCapturedStdout();
    return testing::internal::GetCapturedStderr();
  }

  // The siblings of the damaged file that carry the "damaged" mark.
  std::vector<std::string> kept_aside() {
    std::vector<std::string> out;
    const std::string prefix = fs::path(damaged_).filename().string() + ".damaged-";
    for (const auto& e : fs::directory_iterator(fs::path(damaged_).parent_path()))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
  }

  std::string damaged_, notes_, printed_;
};

// What was at the damaged path is still there, whole, under the name it was kept as.
void expect_kept(const Damage& damage, const std::string& aside, const std::string& notes) {
  switch (damage.kind) {
    case Damage::kFile:
      EXPECT_EQ(corvane_test::read_file(aside), damage.bytes);
      break;
    case Damage::kUnreadable:
      chmod(aside.c_str(), 0600);
      EXPECT_EQ(corvane_test::read_file(aside), damage.bytes);
      break;
    case Damage::kFifo:
      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(aside)));
      break;
    case Damage::kFolder:
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(aside)));
      break;
    case Damage::kLinkToNotes:
      EXPECT_EQ(fs::read_symlink(aside), notes);
      break;
  }
  EXPECT_EQ(corvane_test::read_file(notes), kNotes);
}

TEST_F(DamagedFiles, SessionFileIsKeptAsideAndTheRestStartsWhole) {
  for (const Damage& damage : damages(kGoodSession, "{\"output_sessions\": [\"x\"]}")) {
    SCOPED_TRACE(damage.name);
    if (damage.kind == Damage::kUnreadable && geteuid() == 0) continue;  // root reads anything
    std::string err = start_with(damage, false);
    auto aside = kept_aside();
    ASSERT_EQ(aside.size(), 1u);
    const std::string message = "Could not read .velda_session; it was kept as " + aside[0];
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_EQ(win().status_var.get(), message);
    EXPECT_TRUE(win()._output_session_ids().empty());
    EXPECT_EQ(win().current_font_size, 14);  // the good settings file is read as ever
    win()._clear_output("Solve: Solving model...");
    win()._save_session();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(damaged_)));
    EXPECT_TRUE(Json::parse(corvane_test::read_file(damaged_))["output_session_ids"].size() == 1);
    EXPECT_EQ(kept_aside(), aside);
    expect_kept(damage, aside[0], notes_);
  }
}

TEST_F(DamagedFiles, SettingsFileIsKeptAsideAtTheFirstWriteAndTheRestStartsWhole) {
  for (const Damage& damage : damages(kGoodSettings, "[\"theme\", \"darkly\"]")) {
    SCOPED_TRACE(damage.name);
    if (damage.kind == Damage::kUnreadable && geteuid() == 0) continue;
    if (damage.name == std::string("byte-order mark")) continue;  // settings read past a BOM
    start_with(damage, true);
    EXPECT_EQ(printed_.rfind("Warning: failed to load settings: ", 0), 0u) << printed_;
    EXPECT_EQ(win().current_font_size, 12);
    EXPECT_EQ(win()._output_session_ids(), std::vector<std::string>{kId});  // history intact
    EXPECT_TRUE(kept_aside().empty());  // nothing is moved until a write would replace it
    testing::internal::CaptureStderr();
    win()._save_settings();
    std::string err = testing::internal::GetCapturedStderr();
    auto aside = kept_aside();
    ASSERT_EQ(aside.size(), 1u);
    const std::string message = "Could not read settings.json; it was kept as " + aside[0];
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_EQ(win().status_var.get(), message);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(damaged_)));
    EXPECT_EQ(Json::parse(corvane_test::read_file(damaged_))["font-size"], 12);
    expect_kept(damage, aside[0], notes_);
    win()._save_settings();  // later writes just replace the new file
    EXPECT_EQ(kept_aside(), aside);
  }
}

TEST_F(DamagedFiles, GoodFilesAreNeverMovedAndLinkedSettingsStayLinked) {
  // settings.json is a link to a file that holds good settings.
  start_with({"good link", "", Damage::kLinkToNotes}, true, kGoodSettings);
  EXPECT_EQ(printed_, "");
  EXPECT_EQ(win().current_font_size, 14);
  win()._save_settings();
  win()._save_session();
  EXPECT_TRUE(fs::is_symlink(damaged_));
  EXPECT_EQ(Json::parse(corvane_test::read_file(notes_))["font-size"], 14);
  EXPECT_TRUE(kept_aside().empty());
  EXPECT_TRUE(fs::directory_iterator(workspace_->dir()) != fs::directory_iterator());
  for (const auto& e : fs::directory_iterator(workspace_->dir()))
    EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
  EXPECT_EQ(win()._output_session_ids(), std::vector<std::string>{kId});
}

TEST_F(DamagedFiles, StaleTemporariesOfTheSessionFileAreRemovedAtStart) {
  start_with({"good", kGoodSettings}, true);
  const std::string stale = workspace_->path(".velda_session.123456.tmp");
  const std::string fresh = workspace_->path(".velda_session.654321.tmp");
  corvane_test::write_file(stale, "{\"half");
  corvane_test::write_file(fresh, "{\"being written");
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(stale, old_time);
  make_window();
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));  // another window's write in progress is left alone
  EXPECT_EQ(win()._output_session_ids(), std::vector<std::string>{kId});
}

}  // namespace
