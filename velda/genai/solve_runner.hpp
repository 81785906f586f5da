#pragma once
// How the package solves a generated model (the Reflexion method): a function of the model
// and data paths that returns the core's result mapping ("status", "objective_value",
// "solution", "stats", "message") or throws base::Error. The window installs one that runs
// the solve in the solver process, so the window's own process never loads the solver
// library; without one, run_solve fails with a SolverError.
#include <functional>
#include <string>

#include "base/text.hpp"

namespace velda::genai {

using SolveRunner =
    std::function<base::Json(const std::string& model_path, const std::string& data_path)>;
void set_solve_runner(SolveRunner runner);
base::Json run_solve(const std::string& model_path, const std::string& data_path);

}  // namespace velda::genai
