#pragma once
// How the tests and commands run an exported program and read what it prints: the SciPy
// program with Debian's python3 (which has python3-scipy), the gurobipy program on the suite's
// stand-in of gurobipy.
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "velda/core/velda_core.hpp"

namespace export_test {

// Debian's interpreter, which has python3-scipy.
inline const std::string kPython = "/usr/bin/python3";

// The stand-in gurobipy (pure Python over SciPy) that the exported Gurobi programs run on.
inline const std::string kStandIn =
    std::string(CORVANE_SOURCE_DIR) + "/tests/support/gurobipy_stand_in";

struct Printed {
  std::string status;
  std::string objective;
  std::vector<std::pair<std::string, std::string>> solution;
};

inline Printed read_output(const std::string& out) {
  Printed p;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("status: ", 0) == 0)
      p.status = line.substr(8);
    else if (line.rfind("objective: ", 0) == 0)
      p.objective = line.substr(11);
    else if (auto eq = line.find(" = "); eq != std::string::npos)
      p.solution.emplace_back(line.substr(0, eq), line.substr(eq + 3));
  }
  return p;
}

inline std::string compile(const std::string& model, const std::optional<std::string>& data,
                           const std::string& solver) {
  return velda::core::RIRCompiler().compile_model(model, data, solver).program;
}

inline std::vector<std::string> with_stand_in(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"/usr/bin/env", "PYTHONPATH=" + kStandIn});
  return argv;
}

// The command that runs an exported program for `solver` ("scipy" or "gurobi").
inline std::vector<std::string> program_command(const std::string& solver,
                                                const std::string& path) {
  return solver == "gurobi" ? with_stand_in({kPython, path}) : std::vector{kPython, path};
}

}  // namespace export_test
