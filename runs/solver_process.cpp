// Starting corvane-solver, watching it, ending it and reading its one message.
#include "runs/solver_process.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/program_files.hpp"
#include "runs/message_frame.hpp"

extern char** environ;

namespace {

// The descriptor number the child writes its message to.
constexpr int CHILD_PIPE_FD = 3;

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

  pid_t pid = 0;
  int rc = posix_spawn(&pid, helper.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  close(write_fd);
  if (rc != 0) {
    close(read_fd);
    os_error("'" + helper + "'", rc);
  }
  return std::shared_ptr<SolverProcess>(new SolverProcess(pid, read_fd));
}

namespace {
constexpr double kEndGraceS = 0.5;
}  // namespace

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
  return false;
}

bool SolverProcess::wait(double seconds) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(seconds));
  while (alive()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

bool SolverProcess::read_available() {
  if (fd_ < 0) return eof_;
  char chunk[65536];
  while (!eof_) {
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
    } else if (n == 0) {
      eof_ = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      break;
    } else {
      throw base::IOError("[Errno " + std::to_string(errno) + "] " + std::strerror(errno) +
                          ": solver pipe");
    }
  }
  return eof_;
}

bool SolverProcess::message_ready() const {
  return runs::frame_bounds(buffer_).has_value();
}

std::optional<base::Json> SolverProcess::take_message() {
  auto bounds = runs::frame_bounds(buffer_);
  if (!bounds) return std::nullopt;
  base::Json message =
      base::parse_json(std::string_view(buffer_).substr(bounds->first, bounds->second));
  buffer_.clear();
  return message;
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
