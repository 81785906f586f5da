/*
 * Asks the X server, through xwininfo and xprop run as child commands, whether a Tk toplevel's
 * wrapper window carries the 64 by 64 icon.
 */
#include "tests/support/x_windows.hpp"

#include <cstdio>

namespace corvane_test {

namespace {

// Standard output of a command line built by the tests themselves.
std::string output_of(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  // A command that cannot start reads as empty output, which has_wm_icon takes as no icon.
  if (!pipe) return "";
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  pclose(pipe);
  return out;
}

}  // namespace

bool has_wm_icon(tk::Interp& ip, const std::string& toplevel) {
  ip.call({"update"});
  std::string id = ip.call({"winfo", "id", toplevel});
  std::string tree = output_of("xwininfo -children -id " + id + " 2>/dev/null");
  const std::string key = "Parent window id: ";
  size_t at = tree.find(key);
  // Without a parent line, as when xwininfo fails, the answer is false.
  if (at == std::string::npos) return false;
  size_t start = at + key.size();
  std::string parent = tree.substr(start, tree.find(' ', start) - start);
  return output_of("xprop -id " + parent + " _NET_WM_ICON 2>/dev/null").find("Icon (64 x 64)") !=
         std::string::npos;
}

}  // namespace corvane_test
