// The one decoder of the solver child's message and wait status: what each message comes to,
// and how a wait status reads in the log.
#include "runs/solver_outcome.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "base/log.hpp"

namespace {

using Kind = runs::SolverOutcome::Kind;

// Every decode here uses wait status 0 and child 42. Only a mapping whose kind is "success"
// succeeds. Any other mapping is an error whose text is the payload: a string payload as it
// stands, a mapping payload in printed form. A non-mapping message gives the text "None", and no
// message means the child died.
TEST(SolverOutcome, MessagesDecodeToTheirOutcome) {
  struct Case {
    const char* what;
    std::optional<base::Json> message;
    Kind kind;
    std::string error_text;
  };
  base::Json result = {{"status", "optimal"}, {"solution", {{"x", 1.0}}}};
  const Case cases[] = {
      {"success", base::Json{{"kind", "success"}, {"payload", result}}, Kind::success, ""},
      {"error text", base::Json{{"kind", "error"}, {"payload", "bad\n\ntrace"}}, Kind::error,
       "bad\n\ntrace"},
      {"other kind, mapping payload", base::Json{{"kind", "odd"}, {"payload", {{"a", 1}}}},
       Kind::error, "{'a': 1}"},
      {"kind not text", base::Json{{"kind", 1}, {"payload", "p"}}, Kind::error, "p"},
      {"not a mapping", base::Json::array({1, 2}), Kind::error, "None"},
      {"no message", std::nullopt, Kind::died, ""},
  };
  for (const Case& c : cases) {
    runs::SolverOutcome out = runs::decode_solver_outcome(c.message, 0, 42);
    EXPECT_EQ(out.kind, c.kind) << c.what;
    EXPECT_EQ(out.error_text, c.error_text) << c.what;
    if (c.kind == Kind::success) {
      EXPECT_EQ(out.payload, result) << c.what;
    }
    // The wait status passed in is kept on every outcome, whatever the message.
    EXPECT_EQ(out.wait_status, std::optional<int>(0)) << c.what;
  }
}

TEST(SolverOutcome, WaitStatusIsKeptAndLogged) {
  std::vector<std::string> lines;
  auto& channel = base::log::get("corvane.runs.solver");
  channel.set_level(base::log::DEBUG);
  int id =
      channel.add_handler([&](const base::log::Record& r) { lines.push_back(r.get_message()); });
  int killed = 0;
  {
    // A status as waitpid gives it for a process ended by SIGKILL.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      raise(SIGKILL);
      _exit(0);
    }
    ASSERT_EQ(waitpid(pid, &killed, 0), pid);
  }
  runs::SolverOutcome out = runs::decode_solver_outcome(std::nullopt, killed, 7);
  // A child not yet collected logs "not collected" where the status would go.
  runs::decode_solver_outcome(base::Json{{"kind", "success"}, {"payload", {}}}, std::nullopt, 8);
  channel.remove_handler(id);
  // Puts the channel back as it was before these checks run.
  channel.set_level(std::nullopt);
  EXPECT_EQ(out.wait_status, std::optional<int>(killed));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "solver child 7 ended without a message (signal 9 (Killed))");
  EXPECT_EQ(lines[1], "solver child 8 reported success (not collected)");
}

TEST(SolverOutcome, WaitStatusTexts) {
  EXPECT_EQ(runs::describe_wait_status(std::nullopt), "not collected");
  EXPECT_EQ(runs::describe_wait_status(0), "exit 0");
  // waitpid reports exit code 3 as 3 << 8, because the exit code sits in the second byte.
  EXPECT_EQ(runs::describe_wait_status(3 << 8), "exit 3");
}

}  // namespace
