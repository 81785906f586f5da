// Starting corvane-solver, watching it, ending it and reading its one message.
#include "runs/solver_process.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/program_files.hpp"
#include "runs/message_frame.hpp"
#include "runs/solver_outcome.hpp"

extern char** environ;

namespace {

// The descriptor number the child writes its message to.
constexpr int CHILD_PIPE_FD = 3;
// The pipe is widened to this so that a large result crosses it in few turns of the window's
// event loop (the default 64 KB makes the child wait for the window every 64 KB). A refusal
// (a lower system limit) leaves the default.
constexpr int PIPE_BYTES = 1 << 20;

[[noreturn]] void os_error(const std::string& what, int err) {
  throw base::Error("OSError",
                    "[Errno " + std::to_string(err) + "] " + std::strerror(err) + ": " + what);
}

// posix_spawn's file actions and attributes, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// The child's environment: this process's, with malloc asked to back its heap with huge
// pages where the system grants them on request (GLIBC_TUNABLES, read when the child starts).
// A solve of 200,000 variables touches about 110 MB of fresh memory, and taking it in 4 KB
// page faults was more than half of the child's time. A tunable the user set stays as set.
std::vector<std::string> child_environment() {
  constexpr const char* kName = "GLIBC_TUNABLES=";
  constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
  std::vector<std::string> env;
  bool found = false;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    if (entry.rfind(kName, 0) == 0) {
      found = true;
      if (entry.find("glibc.malloc.hugetlb") == std::string::npos)
        entry += (entry.size() > std::strlen(kName) ? ":" : "") + std::string(kHugePages);
    }
    env.push_back(std::move(entry));
  }
  if (!found) env.push_back(kName + std::string(kHugePages));
  return env;
}

}  // namespace

std::string SolverProcess::helper_path() {
  return base::executable_dir() + "/corvane-solver";
}

std::shared_ptr<SolverProcess> SolverProcess::start(const std::string& helper,
                                                    const std::string& model_path,
                                                    const std::string& data_path,
                                                    const std::string& solver) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) os_error("pipe", errno);
  int read_fd = fds[0];
  int write_fd = fds[1];
  auto close_both = [&] {
    close(read_fd);
    close(write_fd);
  };
  if (write_fd == CHILD_PIPE_FD) {
    // dup2 onto itself would keep close-on-exec; move it out of the way first.
    int moved = fcntl(write_fd, F_DUPFD_CLOEXEC, CHILD_PIPE_FD + 1);
    if (moved < 0) {
      int err = errno;
      close_both();
      os_error("pipe", err);
    }
    close(write_fd);
    write_fd = moved;
  }
  if (fcntl(read_fd, F_SETFL, fcntl(read_fd, F_GETFL) | O_NONBLOCK) != 0) {
    int err = errno;
    close_both();
    os_error("pipe", err);
  }
  // Only a shorter wait is lost when this is refused, so its failure is not reported.
  (void)fcntl(read_fd, F_SETPIPE_SZ, PIPE_BYTES);

  SpawnSetup setup;
  // The write end becomes descriptor 3 in the child (dup2 clears close-on-exec); every other
  // descriptor of this process is close-on-exec, and those above 3 are closed besides.
  posix_spawn_file_actions_adddup2(&setup.actions, write_fd, CHILD_PIPE_FD);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, CHILD_PIPE_FD + 1);
#endif
  // The child starts with no blocked signals and default handling of the ones that end it.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string fd_text = std::to_string(CHILD_PIPE_FD);
  std::string parent_text = std::to_string(getpid());
  std::vector<std::string> words = {helper, model_path, data_path, solver, fd_text, parent_text};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_words = child_environment();
  std::vector<char*> envp;
  for (auto& e : env_words) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, helper.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  close(write_fd);
  if (rc != 0) {
    close(read_fd);
    os_error("'" + helper + "'", rc);
  }
  return std::shared_ptr<SolverProcess>(new SolverProcess(pid, read_fd));
}

namespace {
constexpr double kEndGraceS = 0.5;

int open_pidfd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

std::chrono::steady_clock::time_point deadline_in(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(seconds));
}

}  // namespace

ExitSignal::ExitSignal(pid_t pid) : fd_(open_pidfd(pid)) {
  if (fd_ >= 0) fcntl(fd_, F_SETFD, FD_CLOEXEC);
}

ExitSignal::~ExitSignal() {
  if (fd_ >= 0) ::close(fd_);
}

bool ExitSignal::wait(double seconds) const {
  auto deadline = deadline_in(seconds);
  if (fd_ < 0) {
    std::this_thread::sleep_until(deadline);
    return false;
  }
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

SolverProcess::~SolverProcess() {
  try {
    close_pipe();
  } catch (...) {
    // A destructor must not throw: a close hook that fails (its window already gone) still
    // leaves the child to be collected below.
  }
  // Still exiting (its message read) or no longer wanted by anyone: it gets a moment to end,
  // then is stopped, and is collected here, so no zombie and no waiting thread stays behind.
  if (!reaped_ && alive() && !wait(kEndGraceS)) stop(kEndGraceS);
}

bool SolverProcess::alive() {
  if (reaped_) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  if (r < 0 && errno == EINTR) return true;
  reaped_ = true;  // ended and collected, or no longer ours to collect
  if (r == pid_) status_ = status;
  return false;
}

bool SolverProcess::wait(double seconds) {
  auto deadline = deadline_in(seconds);
  while (alive()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // The pidfd wakes this at the child's end; the short steps only serve a kernel without it.
    double left = std::chrono::duration<double>(deadline - now).count();
    exit_signal_->wait(std::min(left, 0.002));
  }
  return true;
}

void SolverProcess::terminate() {
  if (!reaped_) ::kill(pid_, SIGTERM);
}

void SolverProcess::kill() {
  if (!reaped_) ::kill(pid_, SIGKILL);
}

void SolverProcess::stop(double grace) {
  if (!alive()) return;
  terminate();
  if (wait(grace)) return;
  kill();
  wait(grace);
}

bool SolverProcess::read_available(size_t max_bytes) {
  if (fd_ < 0) return eof_;
  constexpr size_t kChunk = 1 << 16;
  size_t got = 0;
  while (!eof_ && got < max_bytes) {
    // Once the header tells the whole size, the buffer is made that large at once and the
    // pipe is read straight into it: no growth copies and no bounce through a chunk.
    if (expected_ == 0) {
      if (auto bounds = runs::frame_header(std::string_view(buffer_.data(), filled_))) {
        expected_ = bounds->first + bounds->second;
        if (buffer_.size() < expected_) buffer_.resize(expected_);
      }
    }
    if (buffer_.size() - filled_ < kChunk && filled_ >= expected_)
      buffer_.resize(filled_ + kChunk);  // before the header, or bytes beyond the message
    ssize_t n = ::read(fd_, buffer_.data() + filled_, buffer_.size() - filled_);
    int err = errno;
    if (n > 0) {
      filled_ += static_cast<size_t>(n);
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      eof_ = true;
    } else if (err == EINTR) {
      continue;
    } else if (err == EAGAIN || err == EWOULDBLOCK) {
      break;
    } else {
      throw base::IOError("[Errno " + std::to_string(err) + "] " + std::strerror(err) +
                          ": solver pipe");
    }
  }
  return eof_;
}

bool SolverProcess::message_ready() const {
  return runs::frame_bounds(std::string_view(buffer_.data(), filled_)).has_value();
}

std::optional<base::Json> SolverProcess::take_message() {
  std::optional<std::string> body = take_body();
  if (!body) return std::nullopt;
  return runs::parse_solver_message(*body);
}

std::optional<std::string> SolverProcess::take_body() {
  auto bounds = runs::frame_bounds(std::string_view(buffer_.data(), filled_));
  if (!bounds) return std::nullopt;
  std::string body = std::move(buffer_);
  buffer_.clear();
  filled_ = 0;
  body.erase(0, bounds->first);  // the header: a few bytes moved in place
  body.resize(bounds->second);
  taken_ = true;
  return body;
}

void SolverProcess::close_pipe() {
  if (fd_ < 0) return;
  if (close_hook_) {
    auto hook = std::move(close_hook_);
    close_hook_ = nullptr;
    hook();
  }
  ::close(fd_);
  fd_ = -1;
}
