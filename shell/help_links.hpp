#pragma once
// The addresses that the Help menu opens in the browser, in one place.
#include <sys/types.h>

#include <string>

#include "base/error.hpp"
#include "tk/jobs.hpp"

namespace shell {

// The user guide and the examples overview shipped with Corvane, as file:// addresses of the
// copies in the program's data folder (wherever the program lies), and the project page.
std::string user_guide_url();
std::string examples_url();
extern const std::string PROJECT_PAGE_URL;

// The program that hands an address to the system's browser ("xdg-open"; "open" on macOS).
extern const char* const BROWSER_OPENER;

// The opener is not installed: nothing on this system can open an address.
class OpenerMissing : public base::Error {
 public:
  explicit OpenerMissing(const std::string& program)
      : base::Error("FileNotFoundError", program + ": no such program") {}
};

// Starts the system's browser on `url` through BROWSER_OPENER, as a program with an argument
// vector, never through a shell, and does not wait for it; gives the opener's process id.
// Throws OpenerMissing when the opener is not installed, else base::Error whose kind names
// the failure.
pid_t start_browser(const std::string& url);

// Collects the opener once it has ended, polling until then or until `job` is cancelled.
void reap_opener(pid_t pid, const tk::JobContext& job);

}  // namespace shell
