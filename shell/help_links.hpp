#pragma once
// The addresses that the Help menu opens in the browser, in one place.
#include <string>

namespace shell {

// The user guide and the examples overview shipped with Corvane, and the project page.
extern const std::string USER_GUIDE_URL;
extern const std::string EXAMPLES_URL;
extern const std::string PROJECT_PAGE_URL;

// Starts the system's browser on `url` as a program with an argument vector ("xdg-open",
// "open" on macOS), never through a shell, and does not wait for it. Throws base::Error
// whose kind names the failure (e.g. "FileNotFoundError") when the program cannot start.
void start_browser(const std::string& url);

}  // namespace shell
