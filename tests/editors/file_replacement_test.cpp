// Every command that writes a file the user owns (Save, Save As, the writes of Solve, Ask and
// Solve & Explain, and Export) replaces it whole: the file keeps its permission bits, a file
// opened through a link stays a link whose target gets the bytes, and a write that fails (here
// the process may write no file beyond a size, as on a full disk) leaves the old bytes and no
// temporary file, and says why in the command's own error text. A file that a new one would not
// match (here one with a second name) is written in place by every command alike.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "tests/editors/editors_fixture.hpp"
#include "tests/genai_requests/scripted_module.hpp"

namespace {

namespace fs = std::filesystem;

const char* const kOldBytes = "// the file as it was before the command\n";

class FileReplacement : public corvane_test::EditorsTest {
 public:
  void SetUp() override {
    EditorsTest::SetUp();
    settle();
    win()._on_select_genai_model("ollama", "m1");
    fs::create_directory(path("real"));
  }

  using WindowTest::dialogs;
  using WindowTest::menu_invoke;
  using WindowTest::text_of;
  using WindowTest::win;
  std::string path(const std::string& name) { return workspace_->path(name); }

  // Opens copies of the diet example, `model_name` as the model (a link to "real/<name>" when
  // `linked`), and types a line into the model editor, so every command has text to write.
  void open_diet(const std::string& model_name, bool linked) {
    // The last command's editors are let go: nothing of them is offered for saving.
    set_text(win().model_text, "");
    set_text(win().data_text, "");
    win().model_file.reset();
    win().data_file.reset();
    const std::string examples = std::string(CORVANE_SOURCE_DIR) + "/examples/";
    const std::string model_at = linked ? path("real/" + model_name) : path(model_name);
    fs::remove(path(model_name));
    corvane_test::write_file(model_at, corvane_test::read_file(examples + "diet.mod"));
    if (linked) fs::create_symlink("real/" + model_name, path(model_name));
    corvane_test::write_file(path("diet.dat"), corvane_test::read_file(examples + "diet.dat"));
    dialogs().answer("tk_getOpenFile", path(model_name));
    menu_invoke("File", "Open Model...");
    dialogs().answer("tk_getOpenFile", path("diet.dat"));
    menu_invoke("File", "Open Data...");
    ASSERT_EQ(win().model_file, path(model_name));
    win().editor_notebook.call({"select", win().model_frame.path()});
    win().model_text.call({"insert", "end", "// typed before the command\n"});
    pump();
    dialogs().clear();
  }
  // Waits until the command's operation, and any solve it started, has ended.
  bool finished() {
    return pump_until([&] { return !win()._active_operation && !win()._solver_process; }, 60000);
  }
  void key(const std::string& sequence) { press(win().model_text, sequence); }
  void ask() {
    win().genai_ask_mode_button.call({"invoke"});
    win().genai_prompt_text.call({"delete", "1.0", "end"});
    win().genai_prompt_text.call({"insert", "end", "Cheaper?"});
    win().genai_submit_button.call({"invoke"});
    pump();
  }
  // The temporary files of a write of `name` left in `folder`.
  std::vector<std::string> temporaries(const std::string& folder, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string found = entry.path().filename().string();
      if (found.size() > name.size() + 4 && found.compare(0, name.size() + 1, name + ".") == 0 &&
          found.compare(found.size() - 4, 4, ".tmp") == 0)
        out.push_back(found);
    }
    return out;
  }

  genai_test::ScriptedDefault fake;
};

// One command that replaces a file, the file it replaces, and where it says why a write failed.
struct Command {
  const char* name;
  const char* target;  // the file it replaces; the model file for all but Save As and Export
  std::function<void(FileReplacement&)> run;
  const char* failure_prefix;  // the text before the system's reason
  bool told_in_status;         // in the status bar; otherwise in an error box
};

const std::vector<Command>& commands() {
  static const std::vector<Command> rows = {
      {"Save", "diet.mod", [](FileReplacement& t) { t.key("<Control-s>"); },
       "Failed to save the file: ", false},
      {"Save As", "saved_as.mod",
       [](FileReplacement& t) {
         t.dialogs().answer("tk_getSaveFile", t.path("saved_as.mod"));
         t.menu_invoke("File", "Save As...");
       },
       "Failed to save the file: ", false},
      {"Solve Model", "diet.mod", [](FileReplacement& t) { t.key("<Control-r>"); },
       "Error saving temp files: ", true},
      {"Ask", "diet.mod", [](FileReplacement& t) { t.ask(); },
       "Failed to write temp files: ", false},
      {"Solve & Explain", "diet.mod", [](FileReplacement& t) { t.key("<Control-e>"); },
       "Failed to write temp files: ", false},
      {"Export", "export.py",
       [](FileReplacement& t) {
         t.dialogs().answer("tk_getSaveFile", t.path("export.py"));
         t.win().export_model();
       },
       "Unexpected error:\n", false},
  };
  return rows;
}

// Where the command's target lives: beside the model, or in "real" when reached by a link.
void prepare_target(FileReplacement& t, const Command& c, bool linked) {
  const std::string name = c.target;
  if (name == "diet.mod") return;  // opened with the model
  fs::remove(t.path(name));
  corvane_test::write_file(linked ? t.path("real/" + name) : t.path(name), kOldBytes);
  if (linked) fs::create_symlink("real/" + name, t.path(name));
}

TEST_F(FileReplacement, TheFileKeepsItsModeAndALinkStaysALinkToTheNewBytes) {
  for (const Command& c : commands()) {
    for (const bool linked : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (linked ? ", through a link" : ", a plain file"));
      open_diet("diet.mod", linked);
      prepare_target(*this, c, linked);
      const std::string at = linked ? path(std::string("real/") + c.target) : path(c.target);
      ASSERT_EQ(::chmod(at.c_str(), 0640), 0);
      const std::string before = corvane_test::read_file(at);
      c.run(*this);
      ASSERT_TRUE(finished());
      EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());

      EXPECT_EQ(fs::is_symlink(path(c.target)), linked);
      const std::string after = corvane_test::read_file(at);
      EXPECT_NE(after, before);
      if (std::string(c.target) != "export.py") {
        EXPECT_EQ(base::rstrip_newlines(after), base::rstrip_newlines(text_of(win().model_text)));
      }
      struct stat st {};
      ASSERT_EQ(::stat(at.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
      EXPECT_TRUE(temporaries(path(""), c.target).empty());
      EXPECT_TRUE(temporaries(path("real"), c.target).empty());
    }
  }
}

// A file with a second name is written in place, so both names hold what the command wrote;
// a new file in its place would leave the other name with the old text.
TEST_F(FileReplacement, AFileWithASecondNameIsWrittenInPlaceAndBothNamesHoldTheNewText) {
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.name);
    open_diet("diet.mod", false);
    prepare_target(*this, c, false);
    const std::string other = path(std::string("real/") + c.target);
    fs::remove(other);
    fs::create_hard_link(path(c.target), other);
    const std::string before = corvane_test::read_file(other);
    c.run(*this);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
    EXPECT_NE(corvane_test::read_file(path(c.target)), before);
    EXPECT_EQ(corvane_test::read_file(other), corvane_test::read_file(path(c.target)));
    EXPECT_EQ(fs::hard_link_count(path(c.target)), 2u);
    EXPECT_TRUE(temporaries(path(""), c.target).empty());
  }
}

// Lets the process write no file beyond `bytes` while it lives, as a full disk would: a write
// past it fails with the system's reason instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_handler_ = SIG_DFL;
};

TEST_F(FileReplacement, AFailedWriteLeavesTheOldBytesAndNoTemporaryAndSaysWhy) {
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.name);
    open_diet("diet.mod", false);
    prepare_target(*this, c, false);
    // More text than the limit lets any file hold.
    win().model_text.call({"insert", "end", "// " + std::string(8000, 'x') + "\n"});
    const std::string before = corvane_test::read_file(path(c.target));
    const size_t sessions = win()._output_session_ids().size();
    {
      FileSizeLimit limit(4000);
      c.run(*this);
      ASSERT_TRUE(finished());
    }
    EXPECT_EQ(corvane_test::read_file(path(c.target)), before);
    EXPECT_TRUE(temporaries(path(""), c.target).empty());

    const std::string reason = "[Errno 27] File too large: '" + path(c.target) + "'";
    std::string told;
    if (c.told_in_status) {
      told = win().status_var.get();
      EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
    } else {
      ASSERT_EQ(dialogs().calls_of("tk_messageBox").size(), 1u);
      told = dialogs().calls_of("tk_messageBox")[0].option("-message");
    }
    EXPECT_EQ(told.substr(0, std::string(c.failure_prefix).size()), c.failure_prefix) << told;
    EXPECT_NE(told.find(reason), std::string::npos) << told;
    // Nothing went on after the failed write: no request, no solve.
    EXPECT_EQ(fake.module->calls, 0);
    EXPECT_LE(win()._output_session_ids().size(), sessions + 1);
    // The editor stays bound where it was.
    EXPECT_EQ(win().model_file, path("diet.mod"));
  }
}

}  // namespace
