#include "velda/core/errors.hpp"

namespace velda::core {

std::string SemanticError::with_line(int lineno, const std::string& message) {
  const std::string number = std::to_string(lineno);
  std::string text;
  text.reserve(number.size() + message.size() + 7);
  text.append("Line ").append(number).append(": ").append(message);
  return text;
}

}  // namespace velda::core
