/*
 * Holds one process-wide solve function behind a mutex. run_solve copies it under the lock and
 * calls the copy after releasing it, so a long solve never blocks set_solve_runner or another
 * solve.
 */
#include "velda/genai/solve_runner.hpp"

#include <mutex>

#include "base/error.hpp"

namespace velda::genai {
namespace {

std::mutex g_mutex;
SolveRunner g_runner;

}  // namespace

void set_solve_runner(SolveRunner runner) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_runner = std::move(runner);
}

base::Json run_solve(const std::string& model_path, const std::string& data_path) {
  SolveRunner runner;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    runner = g_runner;
  }
  if (!runner) throw base::Error("SolverError", "No solver is installed in this process.");
  return runner(model_path, data_path);
}

}  // namespace velda::genai
