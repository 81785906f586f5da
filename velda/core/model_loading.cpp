#include "velda/core/model_loading.hpp"

#include "base/paths.hpp"
#include "velda/core/data.hpp"
#include "velda/core/errors.hpp"

namespace velda::core {

std::unique_ptr<Instance> load_instance(const std::string& model_text,
                                        const std::optional<std::string>& data_text) {
  auto model = RIRParser().parse(RIRLexer().tokenize(model_text));
  std::shared_ptr<DataSet> data;
  if (data_text && data_text->find_first_not_of(" \t\r\n\f\v") != std::string::npos) {
    data = parse_data_text(*data_text);
  }
  return std::make_unique<Instance>(std::move(model), std::move(data));
}

std::string read_text_file(const std::string& path) {
  // Only a regular file within the reader's limit: a FIFO or a device would block or never end.
  return base::read_file(path);
}

void check_solver(const std::string& solver) {
  if (solver != "gurobi" && solver != "scipy")
    throw SolverError("Unknown solver '" + solver + "': expected \"gurobi\" or \"scipy\"");
}

}  // namespace velda::core
