// Background jobs: worker threads that are owned and joined, with their hand-offs gated on
// the Tk thread by the job's cancel flag.
#include "tk/jobs.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "base/log.hpp"
#include "tk/interp.hpp"

namespace tk {

struct Jobs::Shared {
  std::mutex mutex;
  std::condition_variable ended;
  bool closing = false;  // Tk thread
};

struct JobContext::State {
  std::string name;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Jobs::Shared> shared;
  JobFailed failed;            // Tk thread
  bool work_returned = false;  // under shared->mutex
  bool handed_over = false;    // Tk thread: the result was run or dropped
  bool joined = false;         // Tk thread
  std::thread thread;
};

namespace {

using State = JobContext::State;

std::string describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

// On the Tk thread: the job's result or failure, unless it was cancelled meanwhile.
void deliver(State& state, const std::function<void()>& outcome, std::exception_ptr failure) {
  state.handed_over = true;
  // The handler is needed once at most; what it holds may hold the job in turn (an operation
  // keeps its job), so it goes now rather than with the job.
  JobFailed failed = std::exchange(state.failed, nullptr);
  if (state.cancel->load()) {
    if (failure)
      base::log::get("corvane.jobs")
          .debug("Cancelled job %s ended with: %s", {state.name, describe(failure)});
    return;
  }
  if (!failure) {
    outcome();
  } else if (failed) {
    failed(failure);
  } else {
    base::log::get("corvane.jobs")
        .error("Background job %s failed: %s", {state.name, describe(failure)});
  }
}

bool work_returned(State& state) {
  std::lock_guard<std::mutex> lock(state.shared->mutex);
  return state.work_returned;
}

void join(State& state) {
  if (!state.joined && state.thread.joinable()) state.thread.join();
  state.joined = true;
}

// Jobs that outlived their owner's close: kept, never detached, until they end or the
// process ends with _exit(). Allocated once and never freed, so no exit handler touches it.
std::mutex& unfinished_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<std::shared_ptr<State>>& unfinished() {
  static auto* jobs = new std::vector<std::shared_ptr<State>>;
  return *jobs;
}

}  // namespace

bool JobContext::cancelled() const {
  return state_->cancel->load();
}

std::shared_ptr<const std::atomic<bool>> JobContext::cancel_flag() const {
  return state_->cancel;
}

void JobContext::post(std::function<void()> fn) const {
  if (state_->cancel->load()) return;
  tk::post([state = state_, fn = std::move(fn)] {
    if (!state->cancel->load()) fn();
  });
}

void Job::cancel() {
  if (state_) state_->cancel->store(true);
}

bool Job::ended() const {
  return !state_ || (state_->handed_over && work_returned(*state_));
}

Jobs::Jobs() : shared_(std::make_shared<Shared>()) {}

Jobs::~Jobs() {
  close();
}

Job Jobs::start_erased(const std::string& name, Erased work, JobFailed failed) {
  reap();
  auto state = std::make_shared<State>();
  state->name = name;
  state->shared = shared_;
  state->failed = std::move(failed);
  if (shared_->closing) {
    state->cancel->store(true);
    state->handed_over = true;
    state->work_returned = true;
    return Job(state);
  }
  state->thread = std::thread([state, work = std::move(work)]() mutable {
    std::function<void()> outcome;
    std::exception_ptr failure;
    try {
      outcome = work(JobContext(state));
    } catch (...) {
      failure = std::current_exception();
    }
    work = nullptr;  // what the work held goes now, on its own thread
    tk::post([state, outcome = std::move(outcome), failure] { deliver(*state, outcome, failure); });
    std::lock_guard<std::mutex> lock(state->shared->mutex);
    state->work_returned = true;
    state->shared->ended.notify_all();
  });
  jobs_.push_back(state);
  return Job(state);
}

void Jobs::reap() {
  for (auto& job : jobs_)
    if (work_returned(*job)) join(*job);
  std::erase_if(jobs_, [](const auto& job) { return job->joined && job->handed_over; });
}

void Jobs::cancel_all() {
  for (auto& job : jobs_) job->cancel->store(true);
}

bool Jobs::idle() {
  reap();
  return jobs_.empty();
}

size_t Jobs::running() {
  reap();
  size_t n = 0;
  for (auto& job : jobs_)
    if (!job->joined) ++n;
  return n;
}

bool Jobs::close(std::chrono::milliseconds limit) {
  shared_->closing = true;
  cancel_all();
  // A cancelled job never reports a failure: its handler, and whatever holds the job through
  // it, go now, also for a job whose hand-off never runs.
  for (auto& job : jobs_) job->failed = nullptr;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->ended.wait_for(lock, limit, [&] {
      for (auto& job : jobs_)
        if (!job->work_returned) return false;
      return true;
    });
  }
  bool all = true;
  for (auto& job : jobs_) {
    if (work_returned(*job)) {
      join(*job);
      continue;
    }
    all = false;
    base::log::get("corvane.jobs")
        .warning("Background job %s did not end in time; it is left to the process's end",
                 {job->name});
    std::lock_guard<std::mutex> lock(unfinished_mutex());
    unfinished().push_back(job);
  }
  jobs_.clear();
  return all;
}

bool join_unfinished_jobs(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::lock_guard<std::mutex> lock(unfinished_mutex());
  auto& jobs = unfinished();
  for (;;) {
    std::erase_if(jobs, [](const std::shared_ptr<State>& job) {
      if (!work_returned(*job)) return false;
      join(*job);
      return true;
    });
    if (jobs.empty()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tk
