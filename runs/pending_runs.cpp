// Least form of the solve runner and the export.
#include "velda/velda_ide_bootstrap.hpp"

bool VUZOVU::_solver_alive() const {
  return false;
}
void VUZOVU::run_model(bool, const std::optional<std::string>&, const std::optional<std::string>&) {
}
void VUZOVU::stop_model() {}
void VUZOVU::export_model() {}
