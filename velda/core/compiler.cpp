#include "velda/core/velda_core.hpp"

namespace velda::core {

CompileResult RIRCompiler::compile_model(const std::string&, const std::optional<std::string>&,
                                         const std::string&) {
  throw base::Error("NotImplementedError", "The compiler is not available yet");
}
nlohmann::ordered_json solve(const std::string&, const std::string&, const std::string&) {
  throw base::Error("NotImplementedError", "The solver is not available yet");
}

}  // namespace velda::core
