// An editor and its file stay paired: no undo, replacement, question or save puts one file's
// text into another file, writes over another program's change, or drops typed text. Each
// path is a row: the files of the working folder are read before and after the user's steps,
// and only the files the row names may differ.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "tests/editors/editors_fixture.hpp"
#include "tests/genai_requests/scripted_module.hpp"
#include "tests/support/session_history.hpp"

namespace fs = std::filesystem;

namespace {

// The files of the working folder by relative path; the configuration folder and the session
// file (rewritten by most commands) are left out.
using Files = std::map<std::string, std::string>;
// What a row's steps may change: relative path -> bytes after, nothing when removed.
using Changes = std::map<std::string, std::optional<std::string>>;

class FilePairing;

struct PairingPath {
  const char* name;
  std::function<void(FilePairing&)> before;  // builds the window and the files
  std::function<void(FilePairing&)> steps;   // what the user does
  std::function<Changes(FilePairing&)> changes;
};

// Rows print by name.
void PrintTo(const PairingPath& path, std::ostream* out) {
  *out << path.name;
}

class FilePairing : public corvane_test::EditorsTest,
                    public ::testing::WithParamInterface<PairingPath> {
 public:
  FilePairing() { build_in_setup_ = false; }
  // The window is built by each row (after its files), then readied as EditorsTest does.
  void SetUp() override { WindowTest::SetUp(); }
  using EditorsTest::question_texts;
  using EditorsTest::questions;
  using WindowTest::dialogs;
  using WindowTest::menu_invoke;
  using WindowTest::text_of;
  using WindowTest::win;
  void TearDown() override {
    EditorsTest::TearDown();
    SessionsPart::_background_session_load_bytes = SessionsPart::kBackgroundSessionLoadBytes;
    SessionsPart::_background_session_load_after_map.reset();
    SessionsPart::_background_session_load_held = false;
  }

  std::string path(const std::string& name) { return workspace_->path(name); }
  void file(const std::string& name, const std::string& bytes) {
    fs::create_directories(fs::path(path(name)).parent_path());
    corvane_test::write_file(path(name), bytes);
  }
  Files files() {
    Files out;
    const fs::path root = workspace_->dir();
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string rel = fs::relative(entry.path(), root).string();
      if (!entry.is_regular_file() || rel.rfind("config/", 0) == 0 || rel == ".velda_session")
        continue;
      out[rel] = corvane_test::read_file(entry.path().string());
    }
    return out;
  }
  std::string relative(const std::optional<std::string>& bound) {
    return bound ? fs::relative(*bound, workspace_->dir()).string() : std::string("<unbound>");
  }

  // A window with its start-up settled, the keyboard in it and a GenAI model chosen.
  void window() {
    make_window();
    ip().call({"update"});
    ip().call({"focus", "-force", "."});
    settle();
    win()._on_select_genai_model("ollama", "m1");
  }
  void open(const char* menu_entry, const std::string& name) {
    dialogs().answer("tk_getOpenFile", path(name));
    menu_invoke("File", menu_entry);
  }
  void show(const tk::Widget& editor) {
    win().editor_notebook.call(
        {"select", (editor == win().model_text ? win().model_frame : win().data_frame).path()});
    pump();
  }
  void key(const tk::Widget& editor, const std::string& sequence) {
    show(editor);
    press(editor, sequence);
  }
  // A key typed at the end of an editor.
  void type_at_end(const tk::Widget& editor, const std::string& keysym) {
    show(editor);
    editor.call({"mark", "set", "insert", "end"});
    press(editor, "<Key-" + keysym + ">");
  }
  // Writes a prompt into the composer in a mode and submits it with its button.
  void submit(const tk::Widget& mode_button, const std::string& prompt) {
    mode_button.call({"invoke"});
    win().genai_prompt_text.call({"delete", "1.0", "end"});
    win().genai_prompt_text.call({"insert", "end", prompt});
    win().genai_submit_button.call({"invoke"});
    ASSERT_TRUE(pump_until([&] { return !win()._active_operation; }, 20000));
  }
  void generate() { submit(win().genai_generate_mode_button, "Plan a diet"); }
  void ask() { submit(win().genai_ask_mode_button, "Tighter?"); }
  void apply() {
    ASSERT_TRUE(win()._genai_diff_preview_window.exists());
    ip().call({win()._genai_diff_preview_window.path() + ".footer.apply", "invoke"});
  }

  genai_test::ScriptedDefault fake;
};

const char* const kTransportModel = "set Routes;\nvar ship >= 0;\nminimize cost: ship;\n";
const char* const kTransportData = "set Routes := a b;";
const char* const kDietModel = "var food >= 0;\nminimize cost: 2 * food;\n";

// Transport's model and data in the editors, as a user opens them.
void open_transport(FilePairing& t) {
  t.file("transport.mod", kTransportModel);
  t.file("transport.dat", kTransportData);
  t.file("diet.mod", kDietModel);
  t.window();
  t.open("Open Model...", "transport.mod");
  t.open("Open Data...", "transport.dat");
}

std::vector<PairingPath> paths() {
  return {
      {"OpenThenUndoThenSave", open_transport,
       [](FilePairing& t) {
         t.open("Open Model...", "diet.mod");
         t.key(t.win().model_text, "<Control-z>");
         EXPECT_EQ(t.text_of(t.win().model_text), kDietModel);
         t.key(t.win().model_text, "<Control-s>");
         t.key(t.win().data_text, "<Control-s>");
         EXPECT_TRUE(t.questions().empty());
       },
       [](FilePairing&) { return Changes{}; }},

      {"GenerateThenUndoThenSave", [](FilePairing& t) { t.window(); },
       [](FilePairing& t) {
         t.generate();
         ASSERT_EQ(t.text_of(t.win().model_text), "model text\n");
         t.key(t.win().model_text, "<Control-z>");
         t.key(t.win().model_text, "<Control-s>");
         t.key(t.win().data_text, "<Control-z>");
         t.key(t.win().data_text, "<Control-s>");
       },
       [](FilePairing& t) {
         return Changes{{t.relative(t.win().model_file), "model text\n"},
                        {t.relative(t.win().data_file), "data text"}};
       }},

      {"ApplyThenUndoThenAsk",
       [](FilePairing& t) {
         open_transport(t);
         t.fake.module->feedback = {{"feedback", "Cheaper."}, {"revised_model", "var y;"}};
         t.ask();  // writes both editors into their files, as every Ask does
       },
       [](FilePairing& t) {
         t.apply();
         ASSERT_EQ(t.text_of(t.win().model_text), "var y;");
         t.key(t.win().model_text, "<Control-z>");
         t.fake.module->feedback = {{"feedback", "Fine."}};
         t.ask();
         EXPECT_TRUE(t.questions().empty());
       },
       [](FilePairing& t) {
         return Changes{{t.relative(t.win().model_file), "var y;"}};
       }},

      {"GenerateOverTypedTextAsksAndCancelSendsNothing", open_transport,
       [](FilePairing& t) {
         t.type_at_end(t.win().model_text, "numbersign");
         t.dialogs().answer("tk_messageBox", "cancel");
         t.generate();
         EXPECT_EQ(t.question_texts(), std::vector<std::string>{"Save changes to transport.mod?"});
         EXPECT_EQ(t.fake.module->calls, 0);
         EXPECT_EQ(t.text_of(t.win().model_text), std::string(kTransportModel) + "#");
         EXPECT_EQ(t.win().model_file, t.path("transport.mod"));
         EXPECT_TRUE(t.win()._output_session_ids().empty());
       },
       [](FilePairing&) { return Changes{}; }},

      {"ApplyOverTypedTextAsksAndCancelWritesNothing",
       [](FilePairing& t) {
         open_transport(t);
         t.fake.module->feedback = {{"revised_model", "var y;"}, {"revised_data", "n = 1;"}};
         t.ask();
       },
       [](FilePairing& t) {
         t.type_at_end(t.win().data_text, "numbersign");
         t.dialogs().answer("tk_messageBox", "cancel");
         t.apply();
         EXPECT_EQ(t.question_texts(), std::vector<std::string>{"Save changes to transport.dat?"});
         EXPECT_EQ(t.text_of(t.win().model_text), kTransportModel);
         EXPECT_EQ(t.text_of(t.win().data_text), std::string(kTransportData) + "#");
         EXPECT_TRUE(t.win()._genai_pending_revisions);
       },
       [](FilePairing&) { return Changes{}; }},

      {"AnotherProgramsChangeWithNothingTypedIsKeptAtExit", open_transport,
       [](FilePairing& t) {
         t.file("transport.mod", std::string(kTransportModel) + "# tuned elsewhere\n");
         t.menu_invoke("File", "Exit");
         EXPECT_TRUE(t.questions().empty());
         EXPECT_TRUE(t.win().destroyed());
       },
       [](FilePairing&) {
         return Changes{{"transport.mod", std::string(kTransportModel) + "# tuned elsewhere\n"}};
       }},

      {"AKeyTypedBeforeALongHistoryArrivesKeepsTheBinding",
       [](FilePairing& t) {
         // Every session file counts as long, and its history waits until it is needed.
         SessionsPart::_background_session_load_bytes = 1;
         SessionsPart::_background_session_load_after_map = false;
         SessionsPart::_background_session_load_held = true;
         t.file("transport.mod", kTransportModel);
         Json state = Json::parse(corvane_test::session_history_text(3));
         state["model_file"] = t.path("transport.mod");
         corvane_test::write_file(t.path(".velda_session"), state.dump(2));
         t.window();
         ASSERT_TRUE(t.win()._background_session_load);
       },
       [](FilePairing& t) {
         EXPECT_EQ(t.win().model_file, t.path("transport.mod"));
         t.type_at_end(t.win().model_text, "numbersign");
         t.dialogs().answer("tk_messageBox", "no");
         t.menu_invoke("File", "Exit");
         EXPECT_EQ(t.question_texts(), std::vector<std::string>{"Save changes to transport.mod?"});
         ASSERT_TRUE(t.win().destroyed());
         const Json saved = Json::parse(corvane_test::read_file(t.path(".velda_session")));
         EXPECT_EQ(saved.at("model_file"), t.path("transport.mod"));
         EXPECT_EQ(saved.at("output_session_ids").size(), 3u);
       },
       [](FilePairing&) { return Changes{}; }},

      {"AnApplyWriteCutShortLeavesNoPartialFile",
       [](FilePairing& t) {
         open_transport(t);
         t.fake.module->feedback = {{"revised_model", std::string(64 << 10, 'x')}};
         t.ask();
         t.win()._flush_session_save();
       },
       [](FilePairing& t) {
         // Files may grow to 4 KiB only, as on a disk that fills up during the write; the
         // limit's signal ignored as the program ignores it from its start.
         struct rlimit before {};
         ::getrlimit(RLIMIT_FSIZE, &before);
         struct rlimit small = before;
         small.rlim_cur = 4096;
         auto* const old_handler = ::signal(SIGXFSZ, SIG_IGN);
         ::setrlimit(RLIMIT_FSIZE, &small);
         t.apply();
         ::setrlimit(RLIMIT_FSIZE, &before);
         ::signal(SIGXFSZ, old_handler);
         EXPECT_EQ(t.win().model_file, t.path("transport.mod"));
       },
       [](FilePairing&) { return Changes{}; }},

      {"OldEmptyPlaceholdersGoAtStart",
       [](FilePairing& t) {
         const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
         for (const char* name :
              {"tmp/gen_velda_2026-01-02_03-04-05.mod", "tmp/gen_velda_2026-01-02_03-04-05.dat",
               "tmp/gen_velda_2026-01-02_03-04-06.dat", "tmp/temp_model.mod"}) {
           t.file(name, "");
           fs::last_write_time(t.path(name), two_days_ago);
         }
         t.file("tmp/gen_velda_2026-01-02_03-04-06.mod", "var z;");  // the .dat's generation
         t.file("tmp/gen_velda_2026-01-02_03-04-07.mod", "");        // may still be waited on
       },
       [](FilePairing& t) { t.window(); },
       [](FilePairing&) {
         return Changes{{"tmp/gen_velda_2026-01-02_03-04-05.mod", std::nullopt},
                        {"tmp/gen_velda_2026-01-02_03-04-05.dat", std::nullopt}};
       }},
  };
}

TEST_P(FilePairing, OnlyTheNamedFilesChange) {
  const PairingPath& row = GetParam();
  row.before(*this);
  ASSERT_FALSE(HasFatalFailure());
  const Files before = files();
  if (window_) dialogs().clear();
  row.steps(*this);
  ASSERT_FALSE(HasFatalFailure());
  const Changes changes = row.changes(*this);
  Files expected = before;
  for (const auto& [name, bytes] : changes) {
    if (bytes)
      expected[name] = *bytes;
    else
      expected.erase(name);
  }
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, FilePairing, ::testing::ValuesIn(paths()),
                         [](const ::testing::TestParamInfo<PairingPath>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
