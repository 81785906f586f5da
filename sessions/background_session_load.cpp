// A long session file loaded on a thread the window owns (see background_session_load.hpp).
#include "sessions/background_session_load.hpp"

#include "tk/interp.hpp"

namespace sessions {

// The work is released before the join, so a work held in hold_until_needed wakes up and returns;
// without it the join would wait forever.
BackgroundSessionLoad::~BackgroundSessionLoad() {
  release();
  if (thread_.joinable()) thread_.join();
}

void BackgroundSessionLoad::start(std::function<void()> arrived) {
  if (started_) return;
  started_ = true;
  // The thread uses this object, which the destructor's join keeps alive until the work and the
  // post of `arrived` are done.
  thread_ = std::thread([this, arrived = std::move(arrived)]() mutable {
    work_(*this);
    tk::post(std::move(arrived));
  });
}

void BackgroundSessionLoad::finish() {
  release();
  // When the work never started, it runs here on the caller's thread, and started_ keeps a later
  // start from running it again; the release above lets hold_until_needed return at once instead
  // of blocking this thread on itself.
  if (!started_) {
    started_ = true;
    work_(*this);
    return;
  }
  if (thread_.joinable()) thread_.join();
}

void BackgroundSessionLoad::release() {
  {
    std::lock_guard lock(mutex_);
    needed_ = true;
  }
  needed_changed_.notify_all();
}

void BackgroundSessionLoad::hold_until_needed() {
  std::unique_lock lock(mutex_);
  // The predicate covers a release that came before this wait and any spurious wakeup.
  needed_changed_.wait(lock, [this] { return needed_; });
}

}  // namespace sessions
