#include "velda/core/errors.hpp"

namespace velda::core {

std::string SyntaxError::shown() const {
  return "Line " + std::to_string(lineno) + ": " + what();
}

}  // namespace velda::core
