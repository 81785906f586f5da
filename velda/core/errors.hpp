#pragma once
// Failures of the modelling core beyond the lexer and parser errors of velda_core.hpp.
#include <string>

#include "velda/core/velda_core.hpp"

namespace velda::core {

// A model that parses but does not make sense: an undeclared name, a wrong arity, a product
// of decision variables. The message names the item; the line is the error's field.
class SemanticError : public SyntaxError {
 public:
  SemanticError(int lineno, const std::string& message)
      : SyntaxError("SemanticError", lineno, message) {}
};

// Data that is missing or does not fit its declaration, or a number the solver cannot take.
class DataError : public SyntaxError {
 public:
  DataError(int lineno, const std::string& message) : SyntaxError("DataError", lineno, message) {}
};

// A failure of the solver itself, or a request for a solver that does not exist.
class SolverError : public base::Error {
 public:
  explicit SolverError(const std::string& message) : base::Error("SolverError", message) {}
};

}  // namespace velda::core
