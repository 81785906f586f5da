// Another program that writes a file while the window saves it in place (here a model with a
// second name) never leaves it holding parts of both texts unsaid. A write that comes before
// the save's first byte stops the save with the "Changed on Disk" question: Cancel leaves the
// other program's text, OK writes the editor's. A write that comes later is told in the save's
// error box, which names the copy of the file's old text. A writer process that rewrites the
// file in 64 KB pieces at random moments around many saves shows the same: each file ends as
// one of the two texts, or the user was asked or told.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "editors/unsaved_changes.hpp"
#include "tests/editors/editors_fixture.hpp"

namespace write_during_save_test {

namespace fs = std::filesystem;

const char* const kTheirLine = "# written by another program\n";

class WriteDuringSave : public corvane_test::EditorsTest {
 public:
  void SetUp() override {
    EditorsTest::SetUp();
    settle();
    fs::create_directory(path("real"));
    cache_.emplace(path("cache"));
  }
  void TearDown() override {
    base::set_in_place_write_fault(std::nullopt);
    cache_.reset();
    EditorsTest::TearDown();
  }

  using WindowTest::dialogs;
  using WindowTest::text_of;
  using WindowTest::win;
  std::string path(const std::string& name) { return workspace_->path(name); }
  std::string model() { return path("plan.mod"); }
  std::string other_name() { return path("real/plan.mod"); }

  // Writes `old_text` into the model, which has a second name, opens it and types a line, so
  // that Save writes the model in place.
  void open_model(const std::string& old_text) {
    if (!fs::exists(model())) {
      corvane_test::write_file(model(), old_text);
      fs::create_hard_link(model(), other_name());
    }
    corvane_test::write_file(other_name(), old_text);
    set_text(win().model_text, "");
    win().model_file.reset();
    dialogs().answer("tk_getOpenFile", model());
    menu_invoke("File", "Open Model...");
    ASSERT_EQ(win().model_file, model());
    win().model_text.call({"insert", "end", "# typed before the save\n"});
    dialogs().clear();
  }
  // The text Save writes: the model editor's, its line feeds at the end kept.
  std::string editor_text() { return text_of(win().model_text); }
  // What the two names hold, as one text, or a note that they differ.
  std::string on_disk() {
    const std::string at = corvane_test::read_file(model());
    return corvane_test::read_file(other_name()) == at ? at : "<the two names differ>";
  }
  void save() { press(win().model_text, "<Control-s>"); }
  std::vector<std::string> kept_copies() {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(workspace_->dir()))
      if (entry.path().filename().string().find(".before-save-") != std::string::npos)
        out.push_back(entry.path().string());
    return out;
  }
  // The save error boxes shown so far.
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const auto& call : dialogs().calls_of("tk_messageBox"))
      if (call.option("-type") != "okcancel") out.push_back(call.option("-message"));
    return out;
  }

 private:
  std::optional<corvane_test::CacheFolder> cache_;
};

// Writes `bytes` at `offset` of the file at `path` without cutting it, as another program
// writing in place does.
void write_at(const std::string& path, const std::string& bytes, off_t offset) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST_F(WriteDuringSave, AWriteBeforeTheFirstByteAsksAndALaterOneIsTold) {
  const std::string old_text = "var x >= 0;\nminimize cost: x;\n";
  struct Case {
    const char* name;
    bool before_first_byte;  // otherwise after the save's first half
    const char* answer;      // to the question, where one is asked
  };
  const std::vector<Case> cases = {
      {"before the first byte, Cancel", true, "cancel"},
      {"before the first byte, OK", true, "ok"},
      {"after the first half", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_model(old_text);
    // Long enough that the save writes it in two halves around the other program's write.
    win().model_text.call({"insert", "end", "# " + std::string(4000, 'n') + "\n"});
    const std::string mine = editor_text();
    std::string theirs;
    base::InPlaceWriteFault other;
    if (c.before_first_byte) {
      // Another program rewrites the file in place, once.
      other.before_first_byte = [&, done = false]() mutable {
        if (done) return;
        done = true;
        corvane_test::write_file(other_name(), kTheirLine);
        theirs = kTheirLine;
      };
      other.after_bytes = std::string::npos;
    } else {
      other.after_bytes = mine.size() / 2;
      other.fault = [&] {
        write_at(other_name(), kTheirLine, 0);
        theirs = kTheirLine + mine.substr(std::string(kTheirLine).size());
        return 0;
      };
    }
    base::set_in_place_write_fault(other);
    if (*c.answer) dialogs().answer("tk_messageBox", c.answer);
    save();
    base::set_in_place_write_fault(std::nullopt);

    const std::vector<std::string> copies = kept_copies();
    if (c.before_first_byte) {
      ASSERT_EQ(question_texts("okcancel"),
                std::vector<std::string>{"plan.mod was changed by another program since it was "
                                         "opened."});
      EXPECT_EQ(questions("okcancel")[0].option("-detail"),
                "Save would write the Model editor's text over that change. OK writes it; Cancel "
                "leaves plan.mod as it is.");
      EXPECT_TRUE(errors().empty()) << errors().front();
      EXPECT_TRUE(on_disk() == (std::string(c.answer) == "ok" ? mine : theirs));
      EXPECT_TRUE(copies.empty()) << copies.front();
    } else {
      EXPECT_TRUE(questions("okcancel").empty());
      EXPECT_TRUE(on_disk() == theirs);
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(corvane_test::read_file(copies[0]), old_text);
      EXPECT_EQ(errors(), std::vector<std::string>{
                              "Failed to save the file: another program wrote '" + model() +
                              "' while it was being saved, so it may hold parts of both texts: "
                              "the text is still in the editor, and the file's old text is kept "
                              "in '" +
                              copies[0] + "'."});
      fs::remove(copies[0]);
    }
    // The editor is noted as saved only where the file holds its text.
    EXPECT_EQ(editors::has_unsaved_text(win(), editors::MODEL_EDITOR), on_disk() != mine);
  }
}

// What a round of the race ended with.
enum class Ending { kEditorsText, kOtherProgramsText, kMixed };

TEST_F(WriteDuringSave, AWriterInPiecesAroundManySavesNeverLeavesAMixedFileUnsaid) {
  // About 256 KB each, the other program's text of another length, so a file cut at the
  // wrong length shows.
  std::string old_text, their_text;
  for (int i = 0; old_text.size() < (256u << 10); ++i)
    old_text += "subject to row_" + std::to_string(i) + ": x + y <= " + std::to_string(i) + ";\n";
  for (int i = 0; their_text.size() < (250u << 10); ++i)
    their_text += "# another program's line " + std::to_string(i) + "\n";
  constexpr int kRounds = 80;
  constexpr std::size_t kPiece = 64 << 10;
  std::mt19937 random(20261216);
  std::map<std::string, int> seen;  // how rounds ended, for the failure message

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    open_model(old_text);
    ASSERT_FALSE(HasFatalFailure());
    const std::string mine = editor_text();
    // The answer to each question this round asks: Cancel in the first half of the rounds, OK
    // in the second (after which the save writes again, and may be asked again).
    const std::string answer = round < kRounds / 2 ? "cancel" : "ok";
    dialogs().during("tk_messageBox", [&] {
      if (dialogs().calls().back().option("-type") == "okcancel")
        dialogs().answer("tk_messageBox", answer);
    });

    // The writer waits for the start, then after a random pause rewrites the file in place as
    // `cat` into it would: cut, then pieces of 64 KB with a short pause between them.
    const long pause_us = std::uniform_int_distribution<long>(0, 15000)(random);
    int start[2], done[2];
    ASSERT_EQ(::pipe2(start, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(done, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string target = other_name();
    const pid_t writer = ::fork();
    if (writer == 0) {
      char go;
      if (::read(start[0], &go, 1) != 1) ::_exit(2);
      const timespec pause{0, pause_us * 1000};
      ::nanosleep(&pause, nullptr);
      const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0) ::_exit(3);
      for (std::size_t at = 0; at < their_text.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, their_text.size() - at);
        if (::write(fd, their_text.data() + at, n) != static_cast<ssize_t>(n)) ::_exit(4);
        const timespec between{0, 200 * 1000};
        ::nanosleep(&between, nullptr);
      }
      ::close(fd);
      if (::write(done[1], "d", 1) != 1) ::_exit(5);
      ::_exit(0);
    }
    ASSERT_GT(writer, 0);
    ::close(start[0]);
    ::close(done[1]);
    ASSERT_EQ(::write(start[1], "g", 1), 1);
    save();
    // Whether the writer had written its last piece before the save ended.
    char mark;
    const bool writer_done_first = ::read(done[0], &mark, 1) == 1;
    int status = 0;
    while (::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(start[1]);
    ::close(done[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string file = on_disk();
    const bool asked = !questions("okcancel").empty();
    const std::vector<std::string> told = errors();
    const Ending ending = file == mine         ? Ending::kEditorsText
                          : file == their_text ? Ending::kOtherProgramsText
                                               : Ending::kMixed;
    std::string said = asked ? "asked" : "";
    for (const std::string& error : told) {
      // The one error a save may give here names the copy of the file's text as the save
      // found it: the old text, or, in a save made again after OK, what the other program had
      // written by then.
      ASSERT_NE(error.find("another program wrote '" + model() + "' while it was being saved"),
                std::string::npos)
          << error;
      said += said.empty() ? "told" : ", told";
      const std::string names = "the file's old text is kept in '";
      const std::size_t at = error.find(names);
      if (at == std::string::npos) {
        // Made again after OK while the other program's file was still empty.
        EXPECT_TRUE(asked) << error;
        EXPECT_NE(error.find("the file held no text before the save."), std::string::npos) << error;
        continue;
      }
      const std::string copy =
          error.substr(at + names.size(), error.size() - at - names.size() - 2);
      const std::string kept = corvane_test::read_file(copy);
      if (!asked) {
        EXPECT_TRUE(kept == old_text) << copy;
      } else {
        EXPECT_TRUE(kept == old_text || their_text.compare(0, kept.size(), kept) == 0) << copy;
      }
      fs::remove(copy);
    }
    EXPECT_TRUE(kept_copies().empty()) << kept_copies().front();
    seen[std::string(ending == Ending::kEditorsText         ? "the editor's text"
                     : ending == Ending::kOtherProgramsText ? "the other program's text"
                                                            : "mixed") +
         (said.empty() ? "" : " (" + said + ")") +
         (ending == Ending::kEditorsText && writer_done_first ? ", the writer done first" : "")]++;
    // Parts of both texts, or the other program's whole write lost, only with the question
    // or the words.
    if (ending == Ending::kMixed || (ending == Ending::kEditorsText && writer_done_first)) {
      EXPECT_FALSE(said.empty()) << "the file holds " << file.size() << " bytes";
    }
    // After Cancel nothing of the editor's text is written.
    if (asked && answer == "cancel") {
      EXPECT_EQ(ending, Ending::kOtherProgramsText);
    }
  }
  std::string summary;
  for (const auto& [ending, count] : seen)
    summary += "\n  " + std::to_string(count) + " x " + ending;
  std::cout << "rounds:" << summary << std::endl;
}

}  // namespace write_during_save_test
