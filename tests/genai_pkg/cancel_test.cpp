// A cancelled method call ends its work, not only its hand-off: a transfer under way stops,
// no further provider call is made, and a solve the method started (Reflexion) has its
// solver child stopped and collected.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "external/genai_solve_in_child.hpp"
#include "tests/genai_pkg/genai_test_support.hpp"
#include "tests/runs/market_split.hpp"
#include "velda/genai/transfers.hpp"

using namespace genai_test;

namespace {

using namespace std::chrono_literals;

// The pids of this process's corvane-solver children.
std::vector<pid_t> solver_children() {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (dirent* e = ::readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    const std::string name = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == ::getpid() && name.rfind("corvane-solver", 0) == 0 && state != 'Z')
      found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

bool until(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Runs a method call on a thread of its own under a cancel flag, as a window job does.
class CancelledCall {
 public:
  explicit CancelledCall(std::function<void()> call) {
    thread_ = std::thread([this, call] {
      velda::genai::CancelScope scope(flag_);
      try {
        call();
      } catch (const std::exception& e) {
        failure_ = e.what();
      }
      ended_ = true;
    });
  }
  ~CancelledCall() {
    flag_->store(true);
    thread_.join();
  }
  void cancel() { flag_->store(true); }
  bool ended() const { return ended_; }
  std::string failure() const { return failure_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> ended_{false};
  std::string failure_;
  std::thread thread_;
};

class CancelTest : public GenaiTest {
 protected:
  std::string mod() { return path("gen.mod"); }
  std::string dat() { return path("gen.dat"); }
};

TEST_F(CancelTest, ATransferUnderWayStopsAndNoFurtherCallIsMade) {
  // Chain of thought makes several calls; the first one hangs until it is cancelled.
  fake.push_raw({.status = 200, .body = "{}", .delay_ms = 60000});
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  CancelledCall call([&] {
    velda::genai::import_module("velda.genai.velda_chain_of_thought")
        ->generative_solve(velda::genai::PromptInput::from_text("x"), mod(), dat(), options());
  });
  ASSERT_TRUE(until([&] { return fake.chats().size() == 1; }));
  call.cancel();
  ASSERT_TRUE(until([&] { return call.ended(); }));
  EXPECT_NE(call.failure().find("aborted"), std::string::npos) << call.failure();
  EXPECT_EQ(fake.chats().size(), 1u) << "no provider call after the cancel";
  EXPECT_EQ(fake.pending_texts(), 2u);
}

TEST_F(CancelTest, ReflexionsSolverChildIsStoppedAndNoFurtherCallIsMade) {
  install_genai_solve_in_child();
  // A market split that keeps branch and bound busy for minutes, then replies never used.
  fake.push_text(
      fake::code_reply(runs_test::MARKET_SPLIT_MODEL, runs_test::market_split_data(5, 40, 7)));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  CancelledCall call([&] {
    velda::genai::import_module("velda.genai.velda_reflexion")
        ->generative_solve(velda::genai::PromptInput::from_text("x"), mod(), dat(), options());
  });
  ASSERT_TRUE(until([&] { return !solver_children().empty(); }))
      << "the generated model is being solved";
  const std::vector<pid_t> children = solver_children();
  call.cancel();
  ASSERT_TRUE(until([&] { return call.ended(); }));
  EXPECT_FALSE(call.failure().empty()) << "the call fails once cancelled";
  // Collected before the call ended, not only signalled.
  for (pid_t pid : children) {
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  EXPECT_EQ(fake.chats().size(), 1u) << "no provider call after the cancel";
}

}  // namespace
