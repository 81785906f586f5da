#pragma once
// Failures of the modelling core beyond the lexer and parser errors of velda_core.hpp.
#include <string>

#include "velda/core/velda_core.hpp"

namespace velda::core {

// A model that parses but does not make sense: an undeclared name, a wrong arity, a product
// of decision variables. The message starts with "Line N: " and names the item.
class SemanticError : public SyntaxError {
 public:
  SemanticError(int lineno, const std::string& message)
      : SyntaxError("SemanticError", lineno, with_line(lineno, message)) {}
  // "Line N: message"
  static std::string with_line(int lineno, const std::string& message);
};

// Data that is missing or does not fit its declaration.
class DataError : public SyntaxError {
 public:
  DataError(int lineno, const std::string& message)
      : SyntaxError("DataError", lineno, SemanticError::with_line(lineno, message)) {}
};

// A failure of the solver itself, or a request for a solver that does not exist.
class SolverError : public base::Error {
 public:
  explicit SolverError(const std::string& message) : base::Error("SolverError", message) {}
};

}  // namespace velda::core
