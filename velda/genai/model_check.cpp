/*
 * Checks a generated model and its optional data by loading them through the core and building the
 * linear model, catching whatever the core throws so that every outcome comes back as a
 * CheckResult; summary turns that result into the one line reported to progress.
 */
#include "velda/genai/model_check.hpp"

#include "base/text.hpp"
#include "velda/core/model_loading.hpp"
#include "velda/core/velda_core.hpp"

namespace velda::genai {

std::string CheckResult::summary() const {
  if (!ok) return "does not compile: " + error;
  // Singular and plural are chosen per count, so 1 and 3 give "compiles (1 variable, 3
  // constraints)".
  return "compiles (" + std::to_string(variables) + " variable" + (variables == 1 ? "" : "s") +
         ", " + std::to_string(constraints) + " constraint" + (constraints == 1 ? "" : "s") + ")";
}

CheckResult check_model(const std::string& model_text, const std::string& data_text) {
  CheckResult result;
  try {
    std::optional<std::string> data;
    // Data that is only whitespace counts as no data, so the core loads the model alone.
    if (!base::strip(data_text).empty()) data = data_text;
    auto instance = velda::core::load_instance(model_text, data);
    instance->build(true);
    result.ok = true;
    // The counts are read only after build returns; on any throw ok stays false and both stay 0.
    result.variables = instance->lp().ncols;
    result.constraints = instance->lp().nrows();
  } catch (const velda::core::SyntaxError& e) {
    result.error = e.kind() + " (line " + std::to_string(e.lineno) + "): " + e.message();
  } catch (const base::Error& e) {
    result.error = e.kind() + ": " + e.message();
  } catch (const std::exception& e) {
    result.error = std::string("Error: ") + e.what();
  }
  return result;
}

}  // namespace velda::genai
