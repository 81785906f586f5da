// Background jobs: results and failures reach the Tk thread after the job's own hand-offs,
// a cancel or a close drops what is still on its way, the work sees its flag, and a close
// gives up on a job that does not end within its bound without crashing anything.
#include "tk/jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/log.hpp"
#include "tk/interp.hpp"

namespace {

using namespace std::chrono_literals;

// Waits on the work's side until `flag` is set (or a generous deadline passes).
void wait_for(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!flag.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
}

TEST(Jobs, ResultArrivesOnTheTkThreadAfterTheJobsOwnHandOffs) {
  tk::Interp ip;
  tk::Jobs jobs;
  const std::thread::id tk_thread = std::this_thread::get_id();
  std::vector<std::string> seen;
  std::thread::id done_on;
  tk::Job job = jobs.start(
      "count",
      [](const tk::JobContext& context) {
        EXPECT_FALSE(context.cancelled());
        for (int i = 0; i < 50; ++i) context.post([] {});
        return 42;
      },
      [&](int result) {
        seen.push_back(std::to_string(result));
        done_on = std::this_thread::get_id();
      });
  std::atomic<int> progress{0};
  tk::Job second = jobs.start(
      "progress",
      [&](const tk::JobContext& context) {
        for (int i = 0; i < 20; ++i)
          context.post([&seen, i] { seen.push_back("p" + std::to_string(i)); });
        progress = 1;
      },
      [&] { seen.push_back("second done"); });
  ASSERT_TRUE(ip.pump_until([&] { return jobs.idle(); }, 30000));
  EXPECT_TRUE(job.ended());
  EXPECT_TRUE(second.ended());
  EXPECT_EQ(done_on, tk_thread);
  // The second job's hand-offs in the order made, its result after them.
  std::vector<std::string> of_second;
  for (const std::string& s : seen)
    if (s != "42") of_second.push_back(s);
  ASSERT_EQ(of_second.size(), 21u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(of_second[i], "p" + std::to_string(i));
  EXPECT_EQ(of_second.back(), "second done");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "42"), 1);
}

TEST(Jobs, FailureGoesToItsHandlerOrIsLogged) {
  tk::Interp ip;
  tk::Jobs jobs;
  std::string handled;
  jobs.start(
      "handled", [](const tk::JobContext&) -> int { throw std::runtime_error("no answer"); },
      [](int) { ADD_FAILURE() << "a failed job has no result"; },
      [&](std::exception_ptr e) {
        try {
          std::rethrow_exception(e);
        } catch (const std::exception& ex) {
          handled = ex.what();
        }
      });
  std::vector<std::string> logged;
  base::log::Logger& channel = base::log::get("corvane.jobs");
  const int id =
      channel.add_handler([&](const base::log::Record& r) { logged.push_back(r.get_message()); });
  jobs.start(
      "listing", [](const tk::JobContext&) { throw std::runtime_error("refused"); }, [] {});
  ASSERT_TRUE(ip.pump_until([&] { return jobs.idle(); }, 30000));
  channel.remove_handler(id);
  EXPECT_EQ(handled, "no answer");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "Background job listing failed: refused");
}

TEST(Jobs, CancelStopsTheWorkAndDropsEverythingStillOnItsWay) {
  tk::Interp ip;
  tk::Jobs jobs;
  std::atomic<bool> posted{false};
  bool handed = false;
  bool done = false;
  tk::Job job = jobs.start(
      "slow",
      [&](const tk::JobContext& context) {
        context.post([&] { handed = true; });
        posted = true;
        wait_for(*context.cancel_flag());
        return context.cancelled();
      },
      [&](bool) { done = true; });
  wait_for(posted);
  job.cancel();  // before the Tk thread ran the hand-off already queued
  ASSERT_TRUE(ip.pump_until([&] { return jobs.idle(); }, 30000));
  EXPECT_TRUE(job.ended());
  EXPECT_FALSE(handed);
  EXPECT_FALSE(done);
}

TEST(Jobs, CloseJoinsWhatEndsAndGivesUpOnWhatDoesNotWithinItsBound) {
  std::atomic<bool> release{false};
  std::atomic<bool> saw_cancel{false};
  {
    tk::Interp ip;
    tk::Jobs jobs;
    bool done = false;
    jobs.start(
        "obliging",
        [&](const tk::JobContext& context) {
          wait_for(*context.cancel_flag());
          saw_cancel = true;
        },
        [&] { done = true; });
    jobs.start(
        "stuck", [&](const tk::JobContext&) { wait_for(release); }, [&] { done = true; });
    EXPECT_FALSE(jobs.close(200ms));
    EXPECT_TRUE(saw_cancel);
    EXPECT_EQ(jobs.running(), 0u);
    // Started after the close: nothing runs.
    bool ran = false;
    tk::Job late = jobs.start(
        "late", [&](const tk::JobContext&) { ran = true; }, [] {});
    EXPECT_TRUE(late.ended());
    ip.pump_pending();
    EXPECT_FALSE(done);
    EXPECT_FALSE(ran);
  }
  // The stuck job outlived its owner and the interpreter: the process still holds it.
  EXPECT_FALSE(tk::join_unfinished_jobs(10ms));
  release = true;
  EXPECT_TRUE(tk::join_unfinished_jobs(30s));
}

// An owner that keeps its job while the job's failure handler keeps the owner (as an operation
// does) is freed once the job has ended, whichever way it ended, or once the jobs are closed.
TEST(Jobs, AnOwnerHeldByTheFailureHandlerIsFreedOnceTheJobIsOver) {
  struct Owner {
    tk::Job job;
  };
  enum class End { result, failure, cancel, close };
  for (End end : {End::result, End::failure, End::cancel, End::close}) {
    SCOPED_TRACE(static_cast<int>(end));
    std::atomic<bool> release{false};
    std::weak_ptr<Owner> watch;
    {
      tk::Interp ip;
      tk::Jobs jobs;
      {
        auto owner = std::make_shared<Owner>();
        watch = owner;
        owner->job = jobs.start(
            "owned",
            [&release, end](const tk::JobContext& context) {
              if (end == End::close) wait_for(*context.cancel_flag());
              wait_for(release);
              if (end == End::failure) throw std::runtime_error("refused");
            },
            [] {}, [owner](std::exception_ptr) { owner->job.cancel(); });
      }
      if (end == End::cancel) watch.lock()->job.cancel();
      if (end == End::close) {
        release = true;
        EXPECT_TRUE(jobs.close(30s));
      } else {
        release = true;
        ASSERT_TRUE(ip.pump_until([&] { return jobs.idle(); }, 30000));
      }
      EXPECT_TRUE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
  }
}

}  // namespace
