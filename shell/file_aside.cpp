// Telling the user where a file that could not be read was kept.
#include <iostream>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "velda/velda_ide_bootstrap.hpp"

void ShellPart::_report_file_moved_aside(const std::string& name, const std::string& aside) {
  const std::string message = "Could not read " + name + "; it was kept as " + aside;
  std::cerr << message << std::endl;
  if (status_var.empty()) return;
  base::carry_on(base::log::WINDOW_CHANNEL, [&] { status_var.set(message); });
}
