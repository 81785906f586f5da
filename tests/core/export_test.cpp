#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core_test_util.hpp"
#include "velda/core/ast.hpp"
#include "velda/core/data.hpp"
#include "velda/core/errors.hpp"

using core_test::run_program;
using core_test::TempDir;

namespace {

// Debian's interpreter, which has python3-scipy.
const std::string kPython = "/usr/bin/python3";

struct Printed {
  std::string status;
  std::string objective;
  std::vector<std::pair<std::string, std::string>> solution;
};

Printed read_output(const std::string& out) {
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

std::string compile(const std::string& model, const std::optional<std::string>& data,
                    const std::string& solver) {
  return velda::core::RIRCompiler().compile_model(model, data, solver).program;
}

}  // namespace

TEST(Export, ScipyProgramOfEveryExampleAgreesWithSolve) {
  TempDir dir;
  for (const auto& name : core_test::example_names()) {
    std::string base = core_test::examples_dir() + "/" + name;
    std::string model = core_test::read_file(base + ".mod");
    std::string data = core_test::read_file(base + ".dat");
    auto expected = velda::core::solve(base + ".mod", base + ".dat", "scipy");
    std::string path = dir.write(name + "_scipy.py", compile(model, data, "scipy"));
    auto run = run_program({kPython, path});
    ASSERT_EQ(run.exit_code, 0) << name << "\n" << run.output;
    Printed p = read_output(run.output);
    EXPECT_EQ(p.status, expected["status"].get<std::string>()) << name;
    double obj = std::strtod(p.objective.c_str(), nullptr);
    double want = expected["objective_value"].get<double>();
    EXPECT_LE(std::fabs(obj - want), 1e-6 * std::max(1.0, std::fabs(want)))
        << name << ": " << p.objective;
    // the same names, in the same order
    ASSERT_EQ(p.solution.size(), expected["solution"].size()) << name;
    size_t k = 0;
    for (auto it = expected["solution"].begin(); it != expected["solution"].end(); ++it, ++k)
      EXPECT_EQ(p.solution[k].first, it.key()) << name;
  }
}

TEST(Export, ScipyProgramReportsInfeasibleAndUnbounded) {
  TempDir dir;
  struct Case {
    std::string model;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"dvar float+ x; minimize x; subject to { x <= -1; }", "infeasible"},
      {"range E = 1..0; dvar float+ x; minimize x; subject to { sum(i in E) x >= 1; }",
       "infeasible"},
      {"dvar float+ x; maximize x; subject to { x >= 1; }", "unbounded"},
  };
  for (const auto& c : cases) {
    std::string path = dir.write("case.py", compile(c.model, std::nullopt, "scipy"));
    auto run = run_program({kPython, path});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    Printed p = read_output(run.output);
    EXPECT_EQ(p.status, c.status) << c.model;
    EXPECT_EQ(p.objective, "None") << c.model;
  }
}

// Integer models whose relaxation has no finite optimum, which CBC and HiGHS first answer with
// "infeasible or unbounded": solve and the SciPy program both decide the answer, and agree.
TEST(Export, IntegerModelsWithoutFiniteRelaxationGetOneExactStatus) {
  struct Case {
    std::string model;
    std::string status;
  };
  const std::vector<Case> cases = {
      // unbounded: integer points exist along the ray
      {"dvar int+ x; dvar float+ y; maximize x; subject to { x - y <= 3; }", "unbounded"},
      {"dvar int x; dvar int y; dvar int z; dvar float+ w; maximize w;\n"
       "subject to { x - 2 * y == 0; x - 3 * z == 1; w - x <= 0; }",
       "unbounded"},
      {"dvar boolean b[1..3]; dvar float+ w; maximize w;\n"
       "subject to { b[1] + b[2] + b[3] == 2; w >= b[1]; }",
       "unbounded"},
      {"dvar int x in -5..5; dvar float w; minimize w; subject to { w <= 3 * x; }", "unbounded"},
      // infeasible: the relaxation has points, but no integer one
      {"dvar int x; dvar int y; maximize x + y; subject to { 2 * x - 2 * y == 1; }", "infeasible"},
      {"dvar int x; dvar int y; dvar float+ z; maximize z;\n"
       "subject to { 2 * x - 2 * y == 1; z - x <= 0; }",
       "infeasible"},
      {"dvar int+ x; dvar int+ y; dvar float+ w; maximize w;\n"
       "subject to { 2 * x - 2 * y == 1; w <= x; }",
       "infeasible"},
      {"dvar int x; dvar int y; dvar int z; dvar float+ w; maximize w;\n"
       "subject to { x - 2 * y == 0; x - 2 * z == 1; w - x <= 0; }",
       "infeasible"},
      {"dvar int x; dvar int y; dvar int z; dvar float+ w; maximize w;\n"
       "subject to { 7 * x - 11 * y == 13 * z + 0.5; w - x - y - z <= 0; }",
       "infeasible"},
      {"dvar int+ x; dvar float+ w; maximize w; subject to { 3 * x >= 1; 3 * x <= 2; }",
       "infeasible"},
      {"dvar boolean b[1..3]; dvar float+ w; maximize w;\n"
       "subject to { 2 * b[1] + 2 * b[2] + 2 * b[3] == 3; w >= b[1]; }",
       "infeasible"},
      {"dvar int x in 0..10; dvar float+ w; maximize w; subject to { 2 * x == 3; w >= x; }",
       "infeasible"},
  };
  TempDir dir;
  // The programs run side by side; each is given a deadline.
  std::vector<core_test::Started> programs;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string path = dir.write("case" + std::to_string(i) + ".py",
                                 compile(cases[i].model, std::nullopt, "scipy"));
    programs.push_back(core_test::start_program({kPython, path}));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    auto r = core_test::solve_text_in_child(c.model, "", core_test::kHangSeconds);
    EXPECT_EQ(r["status"], c.status) << c.model;
    EXPECT_TRUE(r["objective_value"].is_null()) << c.model;
    auto run = core_test::finish_program(programs[i], core_test::kHangSeconds);
    ASSERT_FALSE(run.timed_out) << c.model;
    ASSERT_EQ(run.exit_code, 0) << c.model << "\n" << run.output;
    Printed p = read_output(run.output);
    EXPECT_EQ(p.status, c.status) << c.model;
    EXPECT_EQ(p.objective, "None") << c.model;
  }
}

TEST(Export, ProgramsMirrorTheModel) {
  std::string base = core_test::examples_dir() + "/transport";
  std::string model = core_test::read_file(base + ".mod");
  std::string data = core_test::read_file(base + ".dat");
  for (const char* solver : {"scipy", "gurobi"}) {
    std::string program = compile(model, data, solver);
    // the model's introduction, the data as literals, loops and names as in the model
    EXPECT_NE(program.find("# Transport: ship cases"), std::string::npos) << solver;
    EXPECT_NE(program.find("Plants = [\"Seattle\", \"San-Diego\"]"), std::string::npos) << solver;
    EXPECT_NE(program.find("freight = 90.0"), std::string::npos) << solver;
    EXPECT_NE(program.find("for p in Plants:\n    _constrain(_name(\"supply\", p), "),
              std::string::npos)
        << solver;
    EXPECT_NE(program.find("_lsum(ship[p, m] for m in Markets)"), std::string::npos) << solver;
    EXPECT_EQ(program.find("_lsum(ship[p, m] for m in Markets)"),
              program.find("_lsum(ship[p, m] for m in Markets)"))
        << solver;
  }
  auto result = velda::core::RIRCompiler().compile_model(model, data, "gurobi");
  ASSERT_TRUE(result.model && result.data);
  EXPECT_EQ(result.model->decls.size(), 7u);
  EXPECT_NE(result.data->find("freight"), nullptr);
  EXPECT_NE(result.program.find("import gurobipy as gp"), std::string::npos);
  EXPECT_NE(compile(model, data, "scipy").find("from scipy.optimize import"), std::string::npos);
}

TEST(Export, GurobipyProgramOfEveryExampleCompiles) {
  TempDir dir;
  for (const auto& name : core_test::example_names()) {
    std::string base = core_test::examples_dir() + "/" + name;
    std::string path =
        dir.write(name + "_gurobi.py", compile(core_test::read_file(base + ".mod"),
                                               core_test::read_file(base + ".dat"), "gurobi"));
    auto run = run_program({kPython, "-m", "py_compile", path});
    EXPECT_EQ(run.exit_code, 0) << name << "\n" << run.output;
  }
}

TEST(Export, CompileErrorsAreTheModelsErrors) {
  EXPECT_THROW(compile("int n = ...;", std::nullopt, "scipy"), velda::core::DataError);
  EXPECT_THROW(compile("dvar float x\nminimize x;", std::nullopt, "gurobi"),
               velda::core::ParseError);
  EXPECT_THROW(compile("dvar float x; minimize x;", std::nullopt, "cplex"), base::Error);
  // names that Python reserves still make a valid program
  std::string odd = compile(
      "tuple T { string from; int lambda; }\n{T} Ts = ...;\nint _n = 2;\n"
      "dvar float+ sum_[Ts];\nminimize sum(t in Ts) t.lambda * sum_[t] + _n;\n"
      "subject to { forall(t in Ts) from: sum_[t] >= 1; }",
      std::string("Ts = {<a, 1>, <b, 2>};"), "scipy");
  TempDir dir;
  auto run = run_program({kPython, dir.write("odd.py", odd)});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(read_output(run.output).objective, "5.0") << run.output;
}
