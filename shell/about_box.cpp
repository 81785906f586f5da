// The About box, with the release facts that the build sets.
#include "shell/about_box.hpp"

#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

#ifndef CORVANE_RIGHTS_HOLDER
#error "CORVANE_RIGHTS_HOLDER is set by the build"
#endif

namespace shell {

// Example: version "2.1" with no year makes known false, so the text reads "Corvane unknown" and
// ends in "©", two spaces and the rights holder.
std::string about_text(const std::optional<std::string>& version,
                       const std::optional<std::string>& year, const std::string& rights_holder) {
  bool known = version && year;
  return "Corvane " + (known ? *version : std::string("unknown")) + "\n" +
         "A desktop IDE for optimisation models written in RIR.\n" + "\u00a9 " +
         (known ? *year : std::string()) + " " + rights_holder;
}

}  // namespace shell

// The version and year macros are used only when both are defined; the #error above makes the
// rights holder always defined.
void ShellPart::show_about() {
  std::optional<std::string> version, year;
#if defined(CORVANE_VERSION) && defined(CORVANE_YEAR)
  version = CORVANE_VERSION;
  year = CORVANE_YEAR;
#endif
  shell::tk_dialog(*tk_, {"tk_messageBox", "-title", "About Corvane", "-message",
                          shell::about_text(version, year, CORVANE_RIGHTS_HOLDER), "-icon", "info",
                          "-type", "ok"});
}
