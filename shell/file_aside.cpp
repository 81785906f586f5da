// Telling the user where a file that could not be read was kept.
#include <iostream>

#include "velda/velda_ide_bootstrap.hpp"

void ShellPart::_report_file_moved_aside(const std::string& name, const std::string& aside) {
  const std::string message = "Could not read " + name + "; it was kept as " + aside;
  std::cerr << message << std::endl;
  if (status_var.empty()) return;
  try {
    status_var.set(message);
  } catch (const std::exception&) {
  }
}
