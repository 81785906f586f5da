#pragma once
// Background jobs of a window. A job's work runs on a worker thread with the values it was
// given, never the window; its result or its failure is handed to the Tk thread through
// tk::post, after every hand-off the work made itself, in the order they were made. A job can
// be cancelled: from then on nothing of it reaches the Tk thread, and the work sees its flag
// (and the GenAI package's transfers stop on it). Whoever owns the Jobs owns every job it
// started: close() cancels them all and joins them with a bounded wait.
//
// The callbacks given to start() run on the Tk thread only, but they may be destroyed on the
// worker (a hand-off dropped once the interpreter shut down): they capture values and the
// owner's address, never Tk objects.
//
// A job that does not end within the bound (a transfer stuck in the resolver) is kept by the
// process, never detached: join_unfinished_jobs() says whether any is left, and the program
// then ends with _exit() without running exit handlers, so no thread of ours meets them.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tk {

class Jobs;

// What the work of a job sees of it.
class JobContext {
 public:
  struct State;
  explicit JobContext(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // Whether the job was cancelled (or its owner is closing).
  bool cancelled() const;
  // The flag itself, for code that checks it below this layer.
  std::shared_ptr<const std::atomic<bool>> cancel_flag() const;
  // Hands `fn` to the Tk thread; dropped once the job was cancelled or its owner closes.
  void post(std::function<void()> fn) const;

 private:
  std::shared_ptr<State> state_;
};

// A started job, as its starter keeps it.
class Job {
 public:
  Job() = default;
  explicit Job(std::shared_ptr<JobContext::State> state) : state_(std::move(state)) {}
  // Cancels the work and drops whatever it hands over from now on. Tk thread only.
  void cancel();
  // Whether the job's work has returned and its result was handed over or dropped.
  bool ended() const;
  bool empty() const { return !state_; }

 private:
  std::shared_ptr<JobContext::State> state_;
};

// Called with the failure of a job's work on the Tk thread.
using JobFailed = std::function<void(std::exception_ptr)>;

class Jobs {
 public:
  Jobs();
  // Closes with the default bound.
  ~Jobs();
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Starts `work(context)` on a worker thread; `done(result)` (or `done()` for void work)
  // runs on the Tk thread once it returned, `failed(exception)` once it threw. Without
  // `failed` a failure is logged on the "corvane.jobs" channel under `name`. Tk thread only.
  template <class Work, class Done>
  Job start(const std::string& name, Work work, Done done, JobFailed failed = nullptr) {
    using R = std::invoke_result_t<Work&, const JobContext&>;
    return start_erased(
        name,
        [work = std::move(work),
         done = std::move(done)](const JobContext& context) mutable -> std::function<void()> {
          if constexpr (std::is_void_v<R>) {
            work(context);
            return [done = std::move(done)]() mutable { done(); };
          } else {
            auto result = std::make_shared<R>(work(context));
            return [done = std::move(done), result]() mutable { done(std::move(*result)); };
          }
        },
        std::move(failed));
  }

  // Cancels every job. Tk thread only.
  void cancel_all();
  // Cancels every job, drops their hand-offs from now on, and waits up to `limit` for their
  // work to return; joins those that did and gives the others to the process (see above).
  // Says whether every job ended. Later start() calls start nothing.
  bool close(std::chrono::milliseconds limit = kCloseWait);
  // Whether no job is running or has a hand-off on its way (what a test waits for).
  bool idle();
  // The jobs not yet ended.
  size_t running();

  static constexpr std::chrono::milliseconds kCloseWait{3000};

  struct Shared;

 private:
  using Erased = std::function<std::function<void()>(const JobContext&)>;
  Job start_erased(const std::string& name, Erased work, JobFailed failed);
  void reap();

  std::shared_ptr<Shared> shared_;
  std::vector<std::shared_ptr<JobContext::State>> jobs_;
};

// Waits up to `limit` for the jobs that outlived their owner's close and joins those that
// ended; says whether none is left. The program ends with _exit() when one is.
bool join_unfinished_jobs(std::chrono::milliseconds limit);

}  // namespace tk
