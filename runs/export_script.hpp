#pragma once
// The names and the text of an exported standalone script.
#include <optional>
#include <string>

namespace runs {

// The proposed file name: the model file's base name, "_", the solver word and ".py", or
// "model_<solver word>.py" without a model file; the word is "gurobi" or else "scipy".
std::string export_default_name(const std::optional<std::string>& model_file,
                                const std::string& solver_choice);

// The text written to the script file: the program with its trailing line feeds removed.
std::string export_text(const std::string& program);

}  // namespace runs
