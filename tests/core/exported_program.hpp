#pragma once
// Running an exported program and reading what it prints, for the export tests: the SciPy
// program with Debian's python3 (which has python3-scipy), the gurobipy program on the suite's
// stand-in of gurobipy.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core_test_util.hpp"
#include "printed_point.hpp"
#include "velda/core/model_loading.hpp"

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

// The printed outcome of a program against solve's result: status, objective, and the
// solution's names in order.
inline void expect_agrees(const Printed& p, const nlohmann::ordered_json& expected,
                          const std::string& what) {
  EXPECT_EQ(p.status, expected["status"].get<std::string>()) << what;
  if (expected["objective_value"].is_null()) {
    EXPECT_EQ(p.objective, "None") << what;
  } else {
    double obj = std::strtod(p.objective.c_str(), nullptr);
    double want = expected["objective_value"].get<double>();
    EXPECT_LE(std::fabs(obj - want), 1e-6 * std::max(1.0, std::fabs(want)))
        << what << ": " << p.objective;
  }
  ASSERT_EQ(p.solution.size(), expected["solution"].size()) << what;
  size_t k = 0;
  for (auto it = expected["solution"].begin(); it != expected["solution"].end(); ++it, ++k)
    EXPECT_EQ(p.solution[k].first, it.key()) << what;
}

// What the printed point breaks of the model as written, or "": a bound missed by more than a
// millionth of the largest of 1, that bound and, for a row, the row's terms at the point (never
// the row's other bound); an integer printed as a fraction; an objective that is not the
// point's.
inline std::string printed_point_breaks(const std::string& model, const std::string& data,
                                        const Printed& p) {
  auto inst = velda::core::load_instance(
      model, data.empty() ? std::nullopt : std::optional<std::string>(data));
  inst->build();
  const velda::core::LinearModel& lp = inst->lp();
  const std::map<std::string, std::string> printed(p.solution.begin(), p.solution.end());
  std::vector<double> x(static_cast<size_t>(lp.ncols), 0.0);
  std::vector<std::string> names(static_cast<size_t>(lp.ncols));
  std::string fault;
  inst->for_each_column([&](const std::string& name, long col) {
    names[col] = name;
    auto it = printed.find(name);
    if (it == printed.end()) {
      fault = name + " is not printed";
      return;
    }
    x[col] = std::strtod(it->second.c_str(), nullptr);
    if (lp.is_int[col] && it->second.find_first_of(".e") != std::string::npos)
      fault = name + " is printed as " + it->second;
  });
  if (!fault.empty()) return fault;
  fault = core_test::point_breaks(lp, x, [&](long j) { return names[j]; });
  if (!fault.empty()) return fault;
  return core_test::objective_breaks(lp, x, std::strtod(p.objective.c_str(), nullptr), p.objective);
}

}  // namespace export_test
