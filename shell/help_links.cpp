// The Help menu's addresses and the browser started for them.
#include "shell/help_links.hpp"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>

#include <thread>

#include "base/error.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

extern char** environ;

namespace shell {

const std::string USER_GUIDE_URL = "file://" CORVANE_SOURCE_DIR "/docs/user-guide.md";
const std::string EXAMPLES_URL = "file://" CORVANE_SOURCE_DIR "/examples/README.md";
const std::string PROJECT_PAGE_URL = "https://github.com/corvane-ide/corvane";

namespace {

#ifdef __APPLE__
const char* const kBrowserOpener = "open";
#else
const char* const kBrowserOpener = "xdg-open";
#endif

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

void start_browser(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string program = kBrowserOpener;
  std::string address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw base::Error(error_kind(rc), program + ": " + strerror(rc));
  // The opener hands the address on and ends; reap it without holding up the window.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace shell

void VUZOVU::_open_url(const std::string& url) {
  std::string kind;
  try {
    shell::start_browser(url);
    return;
  } catch (const base::Error& e) {
    kind = e.kind();
  } catch (const std::exception&) {
    kind = "Error";
  }
  shell::tk_dialog(
      *tk_, {"tk_messageBox", "-title", "Open URL", "-message",
             "Failed to open URL:\n" + url + "\n\n" + kind, "-icon", "error", "-type", "ok"});
}
