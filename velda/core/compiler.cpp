// RIRCompiler: checks a model against its data and writes the standalone program.
#include "velda/core/model_loading.hpp"
#include "velda/core/python_export.hpp"

namespace velda::core {

CompileResult RIRCompiler::compile_model(const std::string& model_text,
                                         const std::optional<std::string>& data_text,
                                         const std::string& solver) {
  // The solver name is checked first, before the model and data are loaded.
  check_solver(solver);
  auto inst = load_instance(model_text, data_text);
  // The instance is built before either program is written from it.
  inst->build();
  CompileResult result;
  std::string header = python_header_comment(model_text);
  // Any solver other than "gurobi" gets the scipy program.
  result.program =
      solver == "gurobi" ? gurobipy_program(*inst, header) : scipy_program(*inst, header);
  // The result shares the instance's model and data, with const removed.
  result.model = std::const_pointer_cast<ModelAst>(inst->model_ptr());
  result.data = std::const_pointer_cast<DataSet>(inst->data_ptr());
  return result;
}

}  // namespace velda::core
