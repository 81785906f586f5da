// The Help menu's addresses and the browser started for them.
#include "shell/help_links.hpp"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "base/error.hpp"
#include "base/file_url.hpp"
#include "base/paths.hpp"
#include "base/program_files.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

extern char** environ;

namespace shell {

const std::string PROJECT_PAGE_URL = "https://github.com/corvane-ide/corvane";

#ifdef __APPLE__
const char* const BROWSER_OPENER = "open";
#else
const char* const BROWSER_OPENER = "xdg-open";
#endif

namespace {

// A shipped document's address; where the data folder is missing, the place an installed
// copy would have it, so the browser names what it cannot find.
std::string shipped_document_url(const std::string& relative) {
  if (auto path = base::program_data_path(relative)) return base::file_url(*path);
  std::string here = ".";
  try {
    here = base::executable_dir();
  } catch (const base::Error&) {
    // No path to this program: the document is named from the working folder instead.
  }
  return base::file_url(base::join(here, "../share/corvane/" + relative));
}

std::string error_kind(int err) {
  switch (err) {
    case ENOENT:
      return "FileNotFoundError";
    case EACCES:
    case EPERM:
      return "PermissionError";
    default:
      return "OSError";
  }
}

}  // namespace

std::string user_guide_url() {
  return shipped_document_url("docs/user-guide.md");
}

std::string examples_url() {
  return shipped_document_url("examples/README.md");
}

pid_t start_browser(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string program = BROWSER_OPENER;
  std::string address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == ENOENT) throw OpenerMissing(program);
  if (rc != 0) throw base::Error(error_kind(rc), program + ": " + strerror(rc));
  return pid;
}

void reap_opener(pid_t pid, const tk::JobContext& job) {
  // Polled rather than waited on, so that a close does not wait for a slow opener.
  while (!job.cancelled()) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace shell

void ShellPart::_open_url(const std::string& url) {
  std::string reason;
  try {
    const pid_t pid = shell::start_browser(url);
    // The opener hands the address on and ends; a job reaps it without holding up the window.
    _jobs.start(
        "opener reaper", [pid](const tk::JobContext& job) { shell::reap_opener(pid, job); }, [] {});
    return;
  } catch (const shell::OpenerMissing&) {
    // The document may well be there; what is missing is the program that opens it.
    reason = std::string("No program to open addresses: \"") + shell::BROWSER_OPENER +
             "\" is not installed.";
  } catch (const base::Error& e) {
    reason = e.kind();
  } catch (const std::exception&) {
    reason = "Error";
  }
  shell::tk_dialog(
      *tk_, {"tk_messageBox", "-title", "Open URL", "-message",
             "Failed to open URL:\n" + url + "\n\n" + reason, "-icon", "error", "-type", "ok"});
}
