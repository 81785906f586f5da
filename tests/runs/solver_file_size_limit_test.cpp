// corvane-solver under a limit on the size of the files it may write: a write past it fails
// into the solver's own error path, which ends it with status 1, instead of ending it by the
// limit's signal. Its message goes to a file here, the one place it writes, under a limit
// smaller than the message; nothing of this test stands between the limit and the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/window_fixture.hpp"

namespace solver_file_size_limit_test {

TEST(SolverUnderAFileSizeLimit, AWritePastTheLimitEndsItWithItsErrorStatus) {
  corvane_test::TempWorkspace ws;
  corvane_test::write_file(ws.path("m.mod"), "var x >= 0;\nminimize cost: x;\n");
  corvane_test::write_file(ws.path("d.dat"), "");
  const std::string message = ws.path("message");
  const int out = ::open(message.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out, 0);
  const std::string helper = std::string(CORVANE_BUILD_DIR) + "/corvane-solver";
  const std::string parent = std::to_string(::getpid());
  const std::string model = ws.path("m.mod"), data = ws.path("d.dat");
  const char* argv[] = {helper.c_str(), model.c_str(), data.c_str(), "scipy", "3",
                        parent.c_str(), nullptr};
  constexpr rlim_t kLimit = 16;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls a child of a threaded process may make: the limit, the signal's default
    // handling (as a fresh login has it), the message file as descriptor 3.
    const rlimit limit{kLimit, kLimit};
    if (::dup2(out, 3) != 3 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        ::signal(SIGXFSZ, SIG_DFL) == SIG_ERR)
      ::_exit(90);
    ::execv(helper.c_str(), const_cast<char* const*>(argv));
    ::_exit(91);
  }
  ASSERT_GT(pid, 0);
  ::close(out);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(corvane_test::read_file(message).size(), kLimit);
}

}  // namespace solver_file_size_limit_test
