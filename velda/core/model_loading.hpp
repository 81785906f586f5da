#pragma once
// Reading a model and its data from text or files into an instance.
#include <memory>
#include <optional>
#include <string>

#include "velda/core/instance.hpp"

namespace velda::core {

// Parses the model and the data (none when absent or blank) and checks the model.
std::unique_ptr<Instance> load_instance(const std::string& model_text,
                                        const std::optional<std::string>& data_text);

// The whole content of a file; throws base::IOError.
std::string read_text_file(const std::string& path);

// "gurobi" or "scipy"; anything else throws SolverError.
void check_solver(const std::string& solver);

}  // namespace velda::core
