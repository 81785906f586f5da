#pragma once
// Checking a generated model and its data with the modelling core: parse, bind the data and
// build the linear model, as a compile does.
#include <string>

namespace velda::genai {

struct CheckResult {
  bool ok = false;
  std::string error;  // the core's message with its kind ("ParseError: ..."), when not ok
  long variables = 0;
  long constraints = 0;
  // "compiles (3 variables, 2 constraints)" or "does not compile: <error>".
  std::string summary() const;
};

CheckResult check_model(const std::string& model_text, const std::string& data_text);

}  // namespace velda::genai
