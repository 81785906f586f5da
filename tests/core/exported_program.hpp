#pragma once
// What the export tests check of an exported program's printed answer (program_output.hpp runs
// the programs and reads what they print).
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
#include "program_output.hpp"
#include "velda/core/model_loading.hpp"

namespace export_test {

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

// The program with its search in exact arithmetic given no budget, as a model past its size
// would have it: the answer is the solver's, certified.
inline std::string without_exact_search(std::string program) {
  const std::string budget = "\n_EXACT_WORK = 5000000\n";
  const size_t at = program.find(budget);
  if (at == std::string::npos) {
    ADD_FAILURE() << "the program sets no budget of work for its exact search";
    return program;
  }
  return program.replace(at, budget.size(), "\n_EXACT_WORK = 0\n");
}

}  // namespace export_test
