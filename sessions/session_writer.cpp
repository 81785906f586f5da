// The session file's writer thread.
#include "sessions/session_writer.hpp"

namespace sessions {

SessionWriter::SessionWriter(Write write) : write_(std::move(write)) {
  thread_ = std::thread([this] { run(); });
}

SessionWriter::~SessionWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SessionWriter::submit(std::string path, SessionState state) {
  std::optional<std::pair<std::string, SessionState>> replaced;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replaced.swap(pending_);  // freed outside the lock
    pending_.emplace(std::move(path), std::move(state));
  }
  changed_.notify_all();
}

void SessionWriter::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !pending_ && !busy_; });
}

void SessionWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_) return;  // stopping with nothing left to write
    std::optional<std::pair<std::string, SessionState>> job;
    job.swap(pending_);
    busy_ = true;
    lock.unlock();
    try {
      write_(job->first, job->second);
    } catch (...) {
      // `write` reports its own failures; nothing may end this thread early.
    }
    job.reset();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace sessions
