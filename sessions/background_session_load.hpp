#pragma once
// A long session file read and restored on a thread the window owns, so the window shows
// itself first. The thread does plain C++ work only (no Tcl/Tk); the window takes its result
// on its own thread, when it arrives or as soon as something needs the history.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sessions {

struct LoadedSessionFile;  // what the work leaves: the restored tables, or why it failed

class BackgroundSessionLoad {
 public:
  using Work = std::function<void(BackgroundSessionLoad&)>;
  explicit BackgroundSessionLoad(Work work, std::shared_ptr<LoadedSessionFile> result)
      : work_(std::move(work)), result_(std::move(result)) {}
  // Lets a held work go on and joins the thread.
  ~BackgroundSessionLoad();
  BackgroundSessionLoad(const BackgroundSessionLoad&) = delete;
  BackgroundSessionLoad& operator=(const BackgroundSessionLoad&) = delete;

  // Starts the work on the thread; `arrived` is handed to the Tk thread (tk::post) once it is
  // done. Nothing once started or finished.
  void start(std::function<void()> arrived);
  bool started() const { return started_; }
  // Makes sure the work is done: waits for the thread, or runs the work here when it never
  // started. Tk thread; the result is then complete.
  void finish();
  LoadedSessionFile& result() { return *result_; }

  // For the work: waits until finish() is called or the load is dropped (tests hold a load
  // with it, to see the window before the history arrives).
  void hold_until_needed();
  // Lets a held work go on (tests: the history then arrives by itself).
  void release();

 private:
  Work work_;
  std::shared_ptr<LoadedSessionFile> result_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable needed_changed_;
  bool needed_ = false;
  std::thread thread_;
};

}  // namespace sessions
