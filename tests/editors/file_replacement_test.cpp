// Every command that writes a file the user owns (Save, Save As, the writes of Solve, Ask and
// Solve & Explain, and Export) replaces it whole: the file keeps its permission bits, a file
// opened through a link stays a link whose target gets the bytes, and a write that fails (here
// the process may write no file beyond a size, as on a full disk) leaves the old bytes and no
// temporary file, and says why in the command's own error text. A file that a new one would not
// match (here one with a second name, or one in a folder that takes no new file, saved by
// another user) is written in place by every command alike: its old text is kept in a copy
// until the new text is whole, so a failure or a kill part-way leaves the old text whole in the
// file or in the copy that the error names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "editors/unsaved_changes.hpp"
#include "tests/editors/editors_fixture.hpp"
#include "tests/genai_requests/scripted_module.hpp"

extern char** environ;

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
    // Copies of old text that a write in place keeps outside its folder go here.
    cache_.emplace(path("cache"));
  }
  void TearDown() override {
    base::set_in_place_write_fault(std::nullopt);
    cache_.reset();
    // The folder that took no new file is opened up so that it can be removed.
    ::chmod(path("ro").c_str(), 0755);
    EditorsTest::TearDown();
  }

  using WindowTest::dialogs;
  using WindowTest::ip;
  using WindowTest::menu_invoke;
  using WindowTest::text_of;
  using WindowTest::win;
  // A file of the test, in its workspace, or in its parent's for a case run in a child.
  std::string path(const std::string& name) {
    return files_.empty() ? workspace_->path(name) : files_ + "/" + name;
  }

  // Opens copies of the diet example, `model_name` as the model (a link to "real/<name>" when
  // `linked`), and types a line into the model editor, so every command has text to write.
  // Without `data_file`, the data is typed into its editor instead of opened: Solve then checks
  // it in the command itself, not beside the window, and writes it to its working file.
  void open_diet(const std::string& model_name, bool linked, bool data_file = true) {
    const std::string examples = std::string(CORVANE_SOURCE_DIR) + "/examples/";
    const std::string model_at = linked ? path("real/" + model_name) : path(model_name);
    fs::remove(path(model_name));
    corvane_test::write_file(model_at, corvane_test::read_file(examples + "diet.mod"));
    if (linked) fs::create_symlink("real/" + model_name, path(model_name));
    corvane_test::write_file(path("diet.dat"), corvane_test::read_file(examples + "diet.dat"));
    open_in_window(path(model_name), data_file);
  }
  // Opens the model at `model` and the data in "diet.dat" as open_diet does, the files as they
  // are.
  void open_in_window(const std::string& model, bool data_file) {
    // The last command's editors are let go: nothing of them is offered for saving.
    set_text(win().model_text, "");
    set_text(win().data_text, "");
    win().model_file.reset();
    win().data_file.reset();
    dialogs().answer("tk_getOpenFile", model);
    menu_invoke("File", "Open Model...");
    if (data_file) {
      dialogs().answer("tk_getOpenFile", path("diet.dat"));
      menu_invoke("File", "Open Data...");
    } else {
      win().data_text.call({"insert", "end", corvane_test::read_file(path("diet.dat"))});
    }
    ASSERT_EQ(win().model_file, model);
    win().editor_notebook.call({"select", win().model_frame.path()});
    win().model_text.call({"insert", "end", "// typed before the command\n"});
    pump();
    focus_model();
    dialogs().clear();
  }
  // Waits until the command's operation, and any solve it started, has ended.
  bool finished() {
    return pump_until([&] { return !win()._active_operation && !win()._solver_process; }, 60000);
  }
  void focus_model() {
    if (focused() == win().model_text.path()) return;
    ip().call({"focus", "-force", win().model_text.path()});
    ASSERT_TRUE(pump_until([&] { return focused() == win().model_text.path(); }));
  }
  void key(const std::string& sequence) {
    ip().call({"event", "generate", win().model_text.path(), sequence});
  }
  void menu(const std::string& name, const std::string& entry) {
    tk::Widget(ip(), win().menubar.call({"entrycget", name, "-menu"})).call({"invoke", entry});
  }
  void ask() {
    win().genai_ask_mode_button.call({"invoke"});
    win().genai_prompt_text.call({"delete", "1.0", "end"});
    win().genai_prompt_text.call({"insert", "end", "Cheaper?"});
    win().genai_submit_button.call({"invoke"});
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

  // The copies of old text that writes in place keep, beside the command's target or in the
  // cache folder.
  std::vector<std::string> kept_copies() {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(workspace_->dir()))
      if (entry.path().filename().string().find(".before-save-") != std::string::npos)
        out.push_back(entry.path().string());
    return out;
  }

  genai_test::ScriptedDefault fake;
  std::string folder;  // where Save As and Export write, under the workspace: "" or "ro/"

  std::string files_;  // the parent's workspace, for a case run in a child

 private:
  std::optional<corvane_test::CacheFolder> cache_;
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
         t.dialogs().answer("tk_getSaveFile", t.path(t.folder + "saved_as.mod"));
         t.menu("File", "Save As...");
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
         t.dialogs().answer("tk_getSaveFile", t.path(t.folder + "export.py"));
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
  const std::string at = t.path(t.folder + name);
  fs::remove(at);
  corvane_test::write_file(linked ? t.path("real/" + name) : at, kOldBytes);
  if (linked) fs::create_symlink("real/" + name, at);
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
// past it fails with the system's reason. The window here is built in the test's own process,
// not started by the program's main, so the limit's signal is ignored here as the program
// ignores it from its start (which file_size_limit_test.cpp checks on the program itself).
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

// What the command told of its failure: its error box, or the status bar.
std::string told_by(FileReplacement& t, const Command& c) {
  if (c.told_in_status) return t.win().status_var.get();
  const auto boxes = t.dialogs().calls_of("tk_messageBox");
  return boxes.empty() ? "" : boxes.back().option("-message");
}

// A file too large for the disk: a file replaced whole keeps its old bytes, and so does one
// written in place (here one with a second name), whose room is reserved before it is touched.
TEST_F(FileReplacement, AFailedWriteLeavesTheOldBytesAndNoTemporaryAndSaysWhy) {
  for (const bool second_name : {false, true}) {
    for (const Command& c : commands()) {
      SCOPED_TRACE(std::string(c.name) + (second_name ? ", a file with a second name" : ""));
      open_diet("diet.mod", false);
      prepare_target(*this, c, false);
      if (second_name) {
        fs::remove(path(std::string("real/") + c.target));
        fs::create_hard_link(path(c.target), path(std::string("real/") + c.target));
      }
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
      EXPECT_TRUE(kept_copies().empty()) << kept_copies().front();

      const std::string reason = "[Errno 27] File too large: '" + path(c.target) + "'";
      if (c.told_in_status) {
        EXPECT_TRUE(dialogs().calls_of("tk_messageBox").empty());
      } else {
        EXPECT_EQ(dialogs().calls_of("tk_messageBox").size(), 1u);
      }
      const std::string told = told_by(*this, c);
      EXPECT_EQ(told.substr(0, std::string(c.failure_prefix).size()), c.failure_prefix) << told;
      EXPECT_NE(told.find(reason), std::string::npos) << told;
      // Nothing went on after the failed write: no request, no solve.
      EXPECT_EQ(fake.module->calls, 0);
      EXPECT_LE(win()._output_session_ids().size(), sessions + 1);
      // The editor stays bound where it was.
      EXPECT_EQ(win().model_file, path("diet.mod"));
    }
  }
}

constexpr uid_t kNobody = 65534;  // the saver in the cases of another user

// A file whose old text no place takes a copy of is not written, and the box says where the
// copy had to go and why neither place took it: here the file's name leaves no room for a copy
// beside it, and the cache folder is unusable.
TEST_F(FileReplacement, ASaveThatNoPlaceTakesACopyForNamesTheCacheFolderAndWhy) {
  const std::string cache = path("cache/corvane");
  struct Case {
    const char* name;
    std::function<void()> build;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"a file", [&] { corvane_test::write_file(cache, "not a folder"); }, "it is not a folder"},
      {"a link to a folder",
       [&] {
         fs::create_directories(path("elsewhere"));
         fs::create_symlink(path("elsewhere"), cache);
       },
       "it is a symbolic link, not a folder of its own"},
      {"another user's folder",
       [&] {
         fs::create_directories(cache);
         ASSERT_EQ(::chown(cache.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
       },
       "it belongs to another user"},
  };
  // No room after the name for the digits and ".tmp" of a file beside it.
  const std::string name = std::string(NAME_MAX - 8, 'm') + ".mod";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's folder" && ::geteuid() != 0) continue;
    fs::remove_all(path("cache"));
    fs::create_directories(path("cache"));
    c.build();
    ASSERT_FALSE(HasFatalFailure());
    open_diet(name, false);
    const std::string before = corvane_test::read_file(path(name));
    key("<Control-s>");
    EXPECT_EQ(corvane_test::read_file(path(name)), before);
    EXPECT_TRUE(kept_copies().empty()) << kept_copies().front();
    EXPECT_TRUE(temporaries(path(""), name).empty());
    const auto boxes = dialogs().calls_of("tk_messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].option("-title"), "Save Error");
    EXPECT_EQ(boxes[0].option("-message"),
              "Failed to save the file: nothing was written to '" + path(name) +
                  "': its old text is kept in a copy before it is written in place, and no copy "
                  "could be made in '" +
                  workspace_->dir() +
                  "' ([Errno 36] File name too long), nor in the cache folder '" + cache + "' (" +
                  c.why + ").");
    EXPECT_TRUE(editors::has_unsaved_text(win(), editors::MODEL_EDITOR));
  }
}

// What a write in place meets part-way, after kFaultAfter bytes: a disk that fails once and
// then works again, one that stays failed, or a kill of the window's process.
enum class Fault { kDiskFailsOnce, kDiskFails, kKilled };
constexpr std::size_t kFaultAfter = 20;

// The case a child process runs, passed in its environment: the command's place in the
// table, the fault, whether as "nobody", the parent's workspace, the folder of the targets
// there, and the file the child reports into.
constexpr const char* kChildCase = "CORVANE_FILE_REPLACEMENT_CHILD_CASE";

// What a child that may not act as "nobody" reports, before the system's reason.
constexpr const char* kCannotChangeUser = "could not become uid 65534: ";

// Runs command `c` in this window with `fault` set, and gives what it told.
std::string run_with_fault(FileReplacement& t, const Command& c, Fault fault) {
  base::set_in_place_write_fault(
      base::InPlaceWriteFault{kFaultAfter,
                              [fault, calls = 0]() mutable {
                                if (fault == Fault::kKilled) ::raise(SIGKILL);
                                return fault == Fault::kDiskFailsOnce && calls++ > 0 ? 0 : EIO;
                              },
                              {}});
  c.run(t);
  const bool finished = t.finished();
  base::set_in_place_write_fault(std::nullopt);
  EXPECT_TRUE(finished);
  return told_by(t, c);
}

// Runs one case in a new process of this test program, whose window works on this test's
// files (see ChildRunsOneCaseOnTheFilesOfItsParent), and gives what the command told, or
// "killed by signal N".
std::string run_in_child(FileReplacement& t, std::size_t command, Fault fault, bool as_other_user) {
  const std::string report = t.path("child-report");
  corvane_test::write_file(report, "");
  ::chmod(report.c_str(), 0666);
  const std::string spec = std::to_string(command) + " " + std::to_string(int(fault)) + " " +
                           (as_other_user ? "1" : "0") + " " + t.path("") + " " +
                           (t.folder.empty() ? "." : t.folder) + " " + report;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("GTEST_", 0) != 0) env.push_back(*e);
  env.push_back(std::string(kChildCase) + "=" + spec);
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=FileReplacement.ChildRunsOneCaseOnTheFilesOfItsParent";
  argv = {program.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::string("no child: ") + std::strerror(spawned);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The child's first line names its own workspace, which a killed child leaves behind.
  const std::string reported = corvane_test::read_file(report);
  const std::size_t line = reported.find('\n');
  if (line != std::string::npos && WIFSIGNALED(status)) fs::remove_all(reported.substr(0, line));
  const std::string told = line == std::string::npos ? reported : reported.substr(line + 1);
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status)) + told;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + told;
  return told;
}

// One case of the table below, in a process of its own: the window opens the files the parent
// made and runs the command with the fault (as "nobody" where asked, the window made as root),
// and writes what the command told into the report. Run only by that test.
TEST_F(FileReplacement, ChildRunsOneCaseOnTheFilesOfItsParent) {
  const char* spec = std::getenv(kChildCase);
  if (!spec) GTEST_SKIP() << "runs only as a child of the test of faults part-way";
  std::istringstream in(spec);
  std::size_t command = 0;
  int fault = 0, as_other_user = 0;
  std::string report;
  in >> command >> fault >> as_other_user >> files_ >> folder >> report;
  ASSERT_TRUE(in && command < commands().size()) << spec;
  if (folder == ".") folder.clear();
  while (files_.size() > 1 && files_.back() == '/') files_.pop_back();
  {
    std::ofstream out(report, std::ios::binary);
    out << workspace_->dir() << "\n";
  }
  open_in_window(path(folder + "diet.mod"), false);
  gid_t groups[64];
  const int group_count = ::getgroups(64, groups);
  if (as_other_user) {
    // Nobody may write the working files' folder in this window's own workspace.
    fs::create_directory(workspace_->path("tmp"));
    ASSERT_EQ(::chmod(workspace_->dir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(workspace_->path("tmp").c_str(), 0777), 0);
    // Root kept as the saved user, so that the test can end as root and clean up after itself.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, 0) != 0 ||
        ::setresuid(kNobody, kNobody, 0) != 0) {
      std::ofstream(report, std::ios::binary | std::ios::app)
          << kCannotChangeUser << std::strerror(errno);
      return;
    }
    ::setenv("XDG_CACHE_HOME", path("nobody-cache").c_str(), 1);
  }
  const std::string told = run_with_fault(*this, commands()[command], Fault(fault));
  if (as_other_user) {
    ASSERT_EQ(::setresuid(0, 0, 0), 0);
    ASSERT_EQ(::setresgid(0, 0, 0), 0);
    ASSERT_EQ(::setgroups(group_count > 0 ? group_count : 0, groups), 0);
  }
  std::ofstream(report, std::ios::binary | std::ios::app) << told;
}

// Every command, on a file with a second name (the copy of its old text beside it) and, saved
// by another user, on a file in a folder that takes no new file (the copy in that user's cache
// folder), with each fault: afterwards the file holds its old text whole and the error is the
// usual one, or the error says that the file is incomplete and names the copy, which holds the
// old text whole; after a kill of the window's process, that copy stays. The kills and the
// other user's saves run in a child process.
TEST_F(FileReplacement, AFailureOrAKillPartWayOfAWriteInPlaceLeavesTheOldTextWhole) {
  // Why the cases of another user did not run, where they did not.
  std::string skipped = ::geteuid() == 0 ? "" : "acting as another user needs root";
  if (skipped.empty()) {
    // "nobody" reaches the workspace and keeps its copies in a cache folder of its own.
    ASSERT_EQ(::chmod(path("").c_str(), 0755), 0);
    fs::create_directory(path("nobody-cache"));
    ASSERT_EQ(::chown(path("nobody-cache").c_str(), kNobody, kNobody), 0);
  }
  for (const bool as_other_user : {false, true}) {
    for (std::size_t i = 0; i < commands().size() && !(as_other_user && !skipped.empty()); ++i) {
      const Command& c = commands()[i];
      for (const Fault fault : {Fault::kDiskFailsOnce, Fault::kDiskFails, Fault::kKilled}) {
        SCOPED_TRACE(std::string(c.name) +
                     (as_other_user ? ", another user's save in a 0555 folder"
                                    : ", a file with a second name") +
                     (fault == Fault::kKilled      ? ", killed part-way"
                      : fault == Fault::kDiskFails ? ", the disk failing part-way"
                                                   : ", the disk failing once part-way"));
        ::chmod(path("ro").c_str(), 0755);
        folder = as_other_user ? "ro/" : "";
        fs::create_directories(path("ro"));
        open_diet(folder + "diet.mod", false, false);
        prepare_target(*this, c, false);
        const std::string target = path(folder + c.target);
        if (as_other_user) {
          ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
          ASSERT_EQ(::chmod(path("ro").c_str(), 0555), 0);
        } else {
          fs::remove(path(std::string("real/") + c.target));
          fs::create_hard_link(target, path(std::string("real/") + c.target));
        }
        const std::string kept_in = as_other_user ? path("nobody-cache/corvane") : path(folder);
        const std::string before = corvane_test::read_file(target);

        std::string told;
        if (as_other_user || fault == Fault::kKilled) {
          told = run_in_child(*this, i, fault, as_other_user);
          if (told.rfind(kCannotChangeUser, 0) == 0) {
            skipped = told;
            break;
          }
        } else {
          told = run_with_fault(*this, c, fault);
          EXPECT_EQ(fake.module->calls, 0);
        }

        EXPECT_TRUE(temporaries(path(folder), c.target).empty());
        const std::vector<std::string> copies = kept_copies();
        const std::string reason = "[Errno 5] Input/output error: '" + target + "'";
        if (fault == Fault::kKilled) {
          EXPECT_EQ(told, "killed by signal 9");
          EXPECT_EQ(copies.size(), 1u);
          for (const std::string& copy : copies) {
            EXPECT_EQ(copy.substr(0, kept_in.size()), kept_in) << copy;
            EXPECT_EQ(corvane_test::read_file(copy), before);
          }
        } else if (fault == Fault::kDiskFailsOnce) {
          EXPECT_EQ(told.substr(0, std::string(c.failure_prefix).size()), c.failure_prefix) << told;
          EXPECT_NE(told.find(reason), std::string::npos) << told;
          EXPECT_EQ(told.find("incomplete"), std::string::npos) << told;
          EXPECT_EQ(corvane_test::read_file(target), before);
          EXPECT_TRUE(copies.empty()) << copies.front();
        } else {
          const std::string says = reason +
                                   ". The file is incomplete: the text is still in the editor, "
                                   "and the file's old text is kept in '";
          const std::size_t at = told.find(says);
          const std::size_t end = at == std::string::npos ? at : told.find("'.", at + says.size());
          EXPECT_NE(end, std::string::npos) << told;
          const std::string copy =
              end == std::string::npos ? "" : told.substr(at + says.size(), end - at - says.size());
          EXPECT_EQ(copies, std::vector<std::string>{copy});
          EXPECT_EQ(copy.substr(0, kept_in.size()), kept_in) << copy;
          if (!copy.empty()) {
            EXPECT_EQ(corvane_test::read_file(copy), before);
          }
        }
        for (const std::string& copy : copies) fs::remove(copy);
        dialogs().clear();
        win().status_var.set("");
      }
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "the cases of another user: " << skipped;
}

}  // namespace
