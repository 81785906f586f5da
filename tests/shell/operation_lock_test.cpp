// The foreground-operation lock: refusals, finishing by identity, interrupts and the GenAI
// menu while an operation runs.
#include <gtest/gtest.h>

#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

class OperationLock : public WindowTest {
 protected:
  OperationPtr start_ask() {
    // Starts a GenAI feedback operation with fixed texts; a null result means the lock refused it.
    return win()._start_foreground_operation({.kind = "genai-feedback",
                                              .label = "Ask",
                                              .header = "GenAI: Requesting feedback...",
                                              .status = "GenAI: requesting feedback...",
                                              .model_file = "m.mod",
                                              .data_file = "d.dat"});
  }
  OperationPtr start_solve() {
    return win()._start_foreground_operation({.kind = "solve",
                                              .label = "Solve Model",
                                              .header = "Solve: Solving model...",
                                              .status = "Solving model...",
                                              .solver_choice = "gurobi"});
  }
  std::string editor_states() {
    // Joins both editors' states, e.g. "disabled/disabled" while an operation holds the lock.
    return win().model_text.cget("-state") + "/" + win().data_text.cget("-state");
  }
  // Label and state of every entry of the GenAI menu; "---" for a separator.
  std::vector<std::string> genai_entries() {
    std::vector<std::string> out;
    std::string last = win().genai_menu.call({"index", "end"});
    if (last == "none") return out;
    for (int i = 0; i <= std::stoi(last); ++i) {
      if (win().genai_menu.call({"type", i}) == "separator") {
        out.push_back("---");
        continue;
      }
      out.push_back(win().genai_menu.call({"entrycget", i, "-label"}) + " | " +
                    win().genai_menu.call({"entrycget", i, "-state"}));
    }
    return out;
  }
  void wait_for_discovery() {
    // Waits for startup model discovery to end, so its result cannot rewrite the GenAI menu or
    // loading flag while a test sets them.
    ASSERT_TRUE(pump_until([&] { return !win()._genai_loading; }));
  }
};

TEST_F(OperationLock, StartOpensSessionLocksEditorsAndRefusesOthersWithTheirLabel) {
  // With nothing running, the check passes without any dialog.
  EXPECT_TRUE(win()._ensure_no_active_operation("New Model"));
  EXPECT_TRUE(dialogs().calls().empty());

  OperationPtr ask = start_ask();
  ASSERT_TRUE(ask);
  EXPECT_EQ(win()._active_operation, ask);
  // Starting opens a new output session that becomes current, and the operation's header, with a
  // newline, is that session's whole text.
  EXPECT_EQ(ask->session_id, win()._current_output_session_id.value_or(""));
  EXPECT_EQ(win()._output_sessions[ask->session_id], "GenAI: Requesting feedback...\n");
  EXPECT_EQ(ask->model_file.value_or(""), "m.mod");
  EXPECT_FALSE(ask->cancel_requested);
  EXPECT_EQ(win().status_var.get(), "GenAI: requesting feedback...");
  EXPECT_EQ(editor_states(), "disabled/disabled");

  size_t sessions = win()._output_session_ids().size();
  const std::string expected_current = ask->session_id;
  struct Case {
    std::string requested;
    std::function<bool()> ask_lock;
  };
  // Two ways of asking for the lock, a plain check and a second start; each must refuse with a
  // message naming the running label ("Ask") and the requested action, shown both in the status
  // bar and in an info box titled with the request.
  const Case cases[] = {
      {"Open Data", [&] { return win()._ensure_no_active_operation("Open Data"); }},
      {"Solve Model", [&] { return start_solve() != nullptr; }},
  };
  for (const Case& c : cases) {
    dialogs().clear();
    EXPECT_FALSE(c.ask_lock()) << c.requested;
    std::string message =
        "Ask is already running. Wait for it to finish before starting " + c.requested + ".";
    EXPECT_EQ(win().status_var.get(), message);
    auto boxes = dialogs().calls_of("tk_messageBox");
    ASSERT_EQ(boxes.size(), 1u) << c.requested;
    EXPECT_EQ(boxes[0].option("-title"), c.requested);
    EXPECT_EQ(boxes[0].option("-message"), message);
    EXPECT_EQ(boxes[0].option("-icon"), "info");
    // A refusal opens no session and leaves the running operation alone.
    EXPECT_EQ(win()._output_session_ids().size(), sessions);
    EXPECT_EQ(win()._current_output_session_id.value_or(""), expected_current);
    EXPECT_EQ(win()._active_operation, ask);
  }
}

TEST_F(OperationLock, OnlyTheVeryRunningRecordReleasesTheLock) {
  // Finishing with null while nothing runs must leave the window as it was.
  win()._finish_foreground_operation(nullptr);
  OperationPtr ask = start_ask();
  ASSERT_TRUE(ask);

  // This copy has equal fields but is a different object; release goes by pointer identity, so
  // neither it nor null frees the lock.
  auto lookalike = std::make_shared<ForegroundOperation>();
  lookalike->kind = ask->kind;
  lookalike->label = ask->label;
  lookalike->session_id = ask->session_id;
  lookalike->model_file = ask->model_file;
  lookalike->data_file = ask->data_file;
  win()._finish_foreground_operation(lookalike);
  win()._finish_foreground_operation(nullptr);
  EXPECT_EQ(win()._active_operation, ask);
  EXPECT_EQ(editor_states(), "disabled/disabled");

  win()._finish_foreground_operation(ask);
  EXPECT_FALSE(win()._active_operation);
  EXPECT_EQ(editor_states(), "normal/normal");

  // A stale record finished again, now that another operation runs, changes nothing.
  OperationPtr solve = start_solve();
  ASSERT_TRUE(solve);
  win()._finish_foreground_operation(ask);
  EXPECT_EQ(win()._active_operation, solve);
  EXPECT_EQ(editor_states(), "disabled/disabled");
}

TEST_F(OperationLock, InterruptWithoutSolverChildCancelsReportsAndFrees) {
  // With nothing running, an interrupt leaves the status and the session list untouched.
  win().status_var.set("before");
  size_t sessions = win()._output_session_ids().size();
  win().interrupt_active_operation();
  EXPECT_EQ(win().status_var.get(), "before");
  EXPECT_EQ(win()._output_session_ids().size(), sessions);

  // A GenAI request, and a solve whose child has ended (Solve & Explain's explanation).
  struct Case {
    std::function<OperationPtr()> start;
    std::string status;
  };
  const Case cases[] = {{[&] { return start_ask(); }, "Ask interrupted."},
                        {[&] { return start_solve(); }, "Solve Model interrupted."}};
  for (const Case& c : cases) {
    OperationPtr op = c.start();
    ASSERT_TRUE(op) << c.status;
    std::string header = win()._output_sessions[op->session_id];
    win().interrupt_active_operation();
    EXPECT_TRUE(op->cancel_requested);
    // The interrupt appends its notice after the header, sets the status to the label plus "
    // interrupted." and frees the lock at once, without waiting for the operation to finish.
    EXPECT_EQ(win()._output_sessions[op->session_id],
              header + "\nOperation interrupted by user.\n");
    EXPECT_EQ(win().status_var.get(), c.status);
    EXPECT_FALSE(win()._active_operation);
    EXPECT_EQ(editor_states(), "normal/normal");
    // A finish that arrives later from the interrupted operation changes nothing.
    win()._finish_foreground_operation(op);
    EXPECT_EQ(win().status_var.get(), c.status);
  }
  EXPECT_TRUE(dialogs().calls().empty());
}

TEST_F(OperationLock, GenaiMenuShowsPlaceholderWithInterruptWhileModelsLoad) {
  wait_for_discovery();
  // The forced loading flag, empty model map and disabled GenAI cascade reproduce the state while
  // discovery is still under way.
  win()._genai_loading = true;
  win()._genai_provider_models = Json::object();
  win().menubar.call({"entryconfigure", "GenAI", "-state", "disabled"});

  OperationPtr op = win()._start_foreground_operation(
      {.kind = "genai-generate",
       .label = "Generate Model & Data",
       .header = "GenAI: Generating model and data...",
       .status = "GenAI: generating with ollama \u2022 m1 \u2022 method=Morvix ..."});
  ASSERT_TRUE(op);
  // While models load, the menu holds the disabled placeholder, a separator and an interrupt entry
  // named after the operation's label; starting also enables the GenAI cascade, so the interrupt
  // can be reached.
  EXPECT_EQ(genai_entries(),
            (std::vector<std::string>{"Loading models... | disabled", "---",
                                      "Interrupt Generate Model & Data | normal"}));
  EXPECT_EQ(win().menubar.call({"entrycget", "GenAI", "-state"}), "normal");

  win().genai_menu.call({"invoke", "Interrupt Generate Model & Data"});
  EXPECT_TRUE(op->cancel_requested);
  EXPECT_FALSE(win()._active_operation);
  // After the interrupt, the separator and interrupt entry are gone, leaving the placeholder
  // alone.
  EXPECT_EQ(genai_entries(), (std::vector<std::string>{"Loading models... | disabled"}));
}

TEST_F(OperationLock, GenaiMenuOffersInterruptInPlaceOfSolveAndExplainOnceModelsAreKnown) {
  wait_for_discovery();
  // One known ollama model gives the menu its normal entries, among them Solve & Explain.
  win()._populate_genai_model_menus(Json{{"ollama", {"m1"}}});
  auto has = [&](const std::string& entry) {
    auto all = genai_entries();
    return std::find(all.begin(), all.end(), entry) != all.end();
  };
  EXPECT_TRUE(has("Solve & Explain | normal"));
  OperationPtr op = start_ask();
  ASSERT_TRUE(op);
  // While Ask runs, its interrupt entry takes Solve & Explain's place; once it is invoked, the
  // lock is free and Solve & Explain is back.
  EXPECT_TRUE(has("Interrupt Ask | normal"));
  EXPECT_FALSE(has("Solve & Explain | normal"));
  win().genai_menu.call({"invoke", "Interrupt Ask"});
  EXPECT_FALSE(win()._active_operation);
  EXPECT_TRUE(has("Solve & Explain | normal"));
}

}  // namespace
