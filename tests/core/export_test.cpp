// Exported programs mirror the model, and agree with the window's solve on the examples and on
// models without a finite optimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "core_test_util.hpp"
#include "exported_program.hpp"
#include "velda/core/ast.hpp"
#include "velda/core/data.hpp"
#include "velda/core/errors.hpp"
#include "velda/core/python_export.hpp"

using core_test::run_program;
using core_test::TempDir;
using export_test::compile;
using export_test::expect_agrees;
using export_test::kPython;
using export_test::Printed;
using export_test::read_output;
using export_test::with_stand_in;

// Each example is solved directly with the scipy backend and also compiled into a standalone SciPy
// program that runs under Python. The program must exit with 0 and print the same status, an
// objective within a relative millionth, and the solution's names in solve's order; expect_agrees
// checks all three.
TEST(Export, ScipyProgramOfEveryExampleAgreesWithSolve) {
  TempDir dir;
  for (const auto& name : core_test::example_names()) {
    std::string base = core_test::examples_dir() + "/" + name;
    std::string model = core_test::read_file(base + ".mod");
    std::string data = core_test::read_file(base + ".dat");
    auto expected = velda::core::solve(base + ".mod", base + ".dat", "scipy");
    // The program gets the model and data as text, while solve above reads the same files by path,
    // so both start from the same input.
    std::string path = dir.write(name + "_scipy.py", compile(model, data, "scipy"));
    auto run = run_program({kPython, path});
    // ASSERT ends the whole test at the first program that fails to run, since output from a
    // failed run cannot be read as an answer.
    ASSERT_EQ(run.exit_code, 0) << name << "\n" << run.output;
    expect_agrees(read_output(run.output), expected, name);
  }
}

TEST(Export, ScipyProgramReportsInfeasibleAndUnbounded) {
  TempDir dir;
  struct Case {
    std::string model;
    std::string status;
  };
  // The first case is infeasible because x is nonnegative yet must be at most -1. The second is
  // infeasible because E = 1..0 is empty, so the sum is 0 and 0 >= 1 fails. The third is unbounded
  // because nothing caps x from above.
  const std::vector<Case> cases = {
      {"dvar float+ x; minimize x; subject to { x <= -1; }", "infeasible"},
      {"range E = 1..0; dvar float+ x; minimize x; subject to { sum(i in E) x >= 1; }",
       "infeasible"},
      {"dvar float+ x; maximize x; subject to { x >= 1; }", "unbounded"},
  };
  for (const auto& c : cases) {
    // Every case reuses case.py, which works because each program runs to completion before the
    // next one overwrites the file; std::nullopt compiles the model without data.
    std::string path = dir.write("case.py", compile(c.model, std::nullopt, "scipy"));
    auto run = run_program({kPython, path});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    Printed p = read_output(run.output);
    EXPECT_EQ(p.status, c.status) << c.model;
    // A program with no optimum prints its objective as Python's None.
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
  // Starting every program before any solve lets the SciPy searches run in parallel, both with one
  // another and with the solves below.
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string path = dir.write("case" + std::to_string(i) + ".py",
                                 compile(cases[i].model, std::nullopt, "scipy"));
    programs.push_back(core_test::start_program({kPython, path}));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // solve_text_in_child gets the same kHangSeconds deadline, so a solve that does not end fails
    // this case instead of stalling the suite; the data text is empty because these models read no
    // external data.
    auto r = core_test::solve_text_in_child(c.model, "", core_test::kHangSeconds);
    EXPECT_EQ(r["status"], c.status) << c.model;
    EXPECT_TRUE(r["objective_value"].is_null()) << c.model;
    // The program is collected only after solve has answered, so it has already been running while
    // the earlier cases were checked.
    auto run = core_test::finish_program(programs[i], core_test::kHangSeconds);
    // A timed-out program's output is never read.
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
    // The four-space indent under the for line is part of the match, so any change in the emitted
    // layout fails here.
    EXPECT_NE(program.find("for p in Plants:\n    _constrain(_name(\"supply\", p), "),
              std::string::npos)
        << solver;
    EXPECT_NE(program.find("_lsum(ship[p, m] for m in Markets)"), std::string::npos) << solver;
    EXPECT_EQ(program.find("_lsum(ship[p, m] for m in Markets)"),
              program.find("_lsum(ship[p, m] for m in Markets)"))
        << solver;
  }
  // Compiling through RIRCompiler directly also exposes the parsed model and data: the transport
  // model has 7 declarations, and its data defines freight.
  auto result = velda::core::RIRCompiler().compile_model(model, data, "gurobi");
  // Both must be set, since the next two checks dereference them.
  ASSERT_TRUE(result.model && result.data);
  EXPECT_EQ(result.model->decls.size(), 7u);
  EXPECT_NE(result.data->find("freight"), nullptr);
  EXPECT_NE(result.program.find("import gurobipy as gp"), std::string::npos);
  EXPECT_NE(compile(model, data, "scipy").find("from scipy.optimize import"), std::string::npos);
}

// A name the programs rename, being one of their own or starting with '_' as theirs do, never
// takes a name the model also uses. Each such name holds the costs of a pick of one of three
// (5, 3, 4) beside variables named as its renamed forms would be, which the optimum, 3, leaves
// at 0; both programs must print that optimum.
TEST(Export, RenamedNamesNeverTakeANameTheModelUses) {
  struct Case {
    std::string name;                 // the costs
    std::vector<std::string> others;  // variables the model also has
  };
  std::vector<Case> cases;
  // Each reserved name becomes the name of the costs array, with its one-underscore rename placed
  // beside it as a variable.
  for (const auto& r : velda::core::python_reserved_names()) {
    std::vector<velda::core::Token> tokens = velda::core::RIRLexer().tokenize(r);
    if (tokens.empty() || tokens[0].type != "NAME") continue;  // a word of RIR itself
    cases.push_back({r, {r + "_"}});
  }
  // Sorting makes the case order, and so the numbered file names and failure messages, independent
  // of the order python_reserved_names returns.
  std::sort(cases.begin(), cases.end(), [](auto& a, auto& b) { return a.name < b.name; });
  // These three cases place beside a name both its first renamed form and a further form, so the
  // renaming has to avoid each of them.
  cases.push_back({"time", {"time_", "time__"}});
  cases.push_back({"_time", {"u_time", "u_time_"}});
  cases.push_back({"_t", {"u_t", "_t_"}});
  const std::vector<std::string> solvers = {"scipy", "gurobi"};

  TempDir dir;
  std::vector<std::string> paths;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // For the name time, the model declares float time[T], pick and float+ time_[T] and time__[T],
    // and minimizes the sum of time[t] * pick[t] plus the others' sums. With costs 5, 3, 4 and
    // exactly one pick, the optimum picks t = 2 for a cost of 3 and leaves the nonnegative others
    // at 0.
    std::string model =
        "int n = ...;\nrange T = 1..n;\nfloat " + c.name + "[T] = ...;\ndvar boolean pick[T];\n";
    std::string cost = "sum(t in T) " + c.name + "[t] * pick[t]";
    for (const auto& o : c.others) {
      model += "dvar float+ " + o + "[T];\n";
      cost += " + sum(t in T) " + o + "[t]";
    }
    model += "minimize " + cost + ";\nsubject to {\n  one: sum(t in T) pick[t] == 1;\n}\n";
    // The data also names the array by the case's name, so the data must reach the renamed Python
    // name; n = 3 matches the three costs.
    std::string data = "n = 3;\n" + c.name + " = [5, 3, 4];\n";
    // Paths are pushed case by case, scipy before gurobi, and the lookup by i * solvers.size() + s
    // below relies on that order.
    for (const auto& solver : solvers)
      paths.push_back(dir.write("names" + std::to_string(i) + "_" + solver + ".py",
                                compile(model, data, solver)));
  }
  // The programs run one after another in one interpreter, each as its own __main__, so that
  // the table costs one start of Python and SciPy.
  std::string driver = dir.write("run_each.py",
                                 "import contextlib, io, runpy, sys\n"
                                 "for path in sys.argv[1:]:\n"
                                 "    out = io.StringIO()\n"
                                 "    try:\n"
                                 "        with contextlib.redirect_stdout(out):\n"
                                 "            runpy.run_path(path, run_name='__main__')\n"
                                 "    except BaseException as e:\n"
                                 "        out.write('raised %s: %s\\n' % (type(e).__name__, e))\n"
                                 "    print('== ' + path)\n"
                                 "    print(out.getvalue(), end='')\n");
  std::vector<std::string> argv = {kPython, driver};
  argv.insert(argv.end(), paths.begin(), paths.end());
  // The command goes through with_stand_in, as the other gurobipy runs do, because half of these
  // programs import gurobipy.
  auto run = run_program(with_stand_in(argv));
  // Only the driver's exit code is checked. The driver catches every exception a program raises,
  // SystemExit included, and prints it as a raised line in that program's output, so one failing
  // program leaves the others' results intact and shows up in its own check below.
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::map<std::string, std::string> printed;  // program path -> what it printed
  // Lines before the first header belong to no program and are dropped; pointers into a std::map
  // stay valid as more entries are added.
  std::string* current = nullptr;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 only tests whether the line starts with "== ".
    if (line.rfind("== ", 0) == 0)
      current = &printed[line.substr(3)];
    else if (current)
      *current += line + "\n";
  }
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t s = 0; s < solvers.size(); ++s) {
      std::string what = cases[i].name + " beside " + cases[i].others[0] + " (" + solvers[s] + ")";
      // printed[...] adds an empty entry for a program whose header never appeared.
      const std::string& out = printed[paths[i * solvers.size() + s]];
      Printed p = read_output(out);
      EXPECT_EQ(p.status, "optimal") << what << "\n" << out;
      // The objective is compared as printed text, so it must appear exactly as Python prints the
      // float 3.
      EXPECT_EQ(p.objective, "3.0") << what << "\n" << out;
    }
}

// python -m py_compile compiles the file to bytecode without running it, so this checks the syntax
// of each gurobipy program without importing gurobipy.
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
  // Three separate errors: a "..." with no data gives DataError, the missing semicolon after dvar
  // float x gives ParseError, and the unknown solver name cplex gives base::Error.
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

// The i-th started program is matched to example_names()[i] in the second loop, so that list must
// come back in the same order on each call.
TEST(GurobipyExport, ProgramOfEveryExampleAgreesWithSolve) {
  TempDir dir;
  std::vector<core_test::Started> programs;
  for (const auto& name : core_test::example_names()) {
    std::string base = core_test::examples_dir() + "/" + name;
    std::string path =
        dir.write(name + "_gurobi.py", compile(core_test::read_file(base + ".mod"),
                                               core_test::read_file(base + ".dat"), "gurobi"));
    programs.push_back(core_test::start_program(with_stand_in({kPython, path})));
  }
  for (size_t i = 0; i < programs.size(); ++i) {
    const std::string& name = core_test::example_names()[i];
    std::string base = core_test::examples_dir() + "/" + name;
    // solve with the gurobi backend runs while the started programs are still running.
    auto expected = velda::core::solve(base + ".mod", base + ".dat", "gurobi");
    auto run = core_test::finish_program(programs[i], core_test::kHangSeconds);
    ASSERT_FALSE(run.timed_out) << name;
    ASSERT_EQ(run.exit_code, 0) << name << "\n" << run.output;
    expect_agrees(read_output(run.output), expected, name);
  }
}

// Gurobi stores names as ASCII and refuses others; the program prints the model's own names.
TEST(GurobipyExport, NamesOutsideAsciiReachGurobiEscapedAndPrintAsTheModelSpellsThem) {
  // Three cities give 9 send columns, and trucks makes 10; the rows are the 3 leave rows and
  // trucks >= 1.
  const std::string model =
      "{string} Cities = ...;\nfloat cost[Cities][Cities] = ...;\n"
      "dvar float+ send[Cities][Cities];\ndvar int+ trucks in 0..5;\n"
      "minimize sum(a in Cities, b in Cities) cost[a][b] * send[a][b] + trucks;\n"
      "subject to {\n  forall(a in Cities) leave: sum(b in Cities) send[a][b] >= 2;\n"
      "  trucks >= 1;\n}\n";
  const std::string data =
      "Cities = {\"Zürich\", \"東京\", \"Zurich\"};\n"
      "cost = [[3, 1, 2], [4, 6, 5], [2, 2, 7]];\n";
  TempDir dir;
  std::string model_path = dir.write("m.mod", model);
  std::string data_path = dir.write("m.dat", data);
  auto expected = velda::core::solve(model_path, data_path, "gurobi");
  // An optimal status is required so the comparison below covers an objective and a full solution.
  ASSERT_EQ(expected["status"], "optimal") << expected.dump();
  std::string path = dir.write("unicode_gurobi.py", compile(model, data, "gurobi"));
  auto run = run_program(with_stand_in({kPython, path}));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  Printed p = read_output(run.output);
  expect_agrees(p, expected, "unicode");
  bool saw = false;
  // The printed column name keeps the model's spelling, with the city names unescaped and in
  // bracket order.
  for (const auto& [name, value] : p.solution) saw = saw || name == "send[Zürich][東京]";
  EXPECT_TRUE(saw) << run.output;

  // The names Gurobi was given: ASCII, and as many distinct ones as the model has.
  std::string probe = dir.write(
      "probe.py",
      "import runpy, sys\n"
      "g = runpy.run_path(sys.argv[1])\n"
      "m = g['_model']\n"
      "names = [v.VarName for v in m._vars] + [r[0] for r in m._rows]\n"
      "print('ascii', all(n.isascii() for n in names))\n"
      "print('distinct', len(set(names)) == len(names), len(names))\n"
      "tricky = ['\\u00fc', '\\\\xfc', '\\\\u00fc', '\\\\\\u00fc', '\\U0001F600', '\\\\', '']\n"
      "out = [g['_gurobi_name'](t) for t in tricky]\n"
      "print('escapes', len(set(out)) == len(out) and all(o.isascii() for o in out))\n");
  // The probe runs the program with runpy to reach its globals: _model with its _vars and _rows,
  // and _gurobi_name. The tricky inputs mix a non-ASCII letter, backslash text that already looks
  // like an escape, a character beyond the Basic Multilingual Plane, a lone backslash and the
  // empty string. All of them must map to distinct ASCII names.
  auto probed = run_program(with_stand_in({kPython, probe, path}));
  ASSERT_EQ(probed.exit_code, 0) << probed.output;
  EXPECT_NE(probed.output.find("ascii True"), std::string::npos) << probed.output;
  // 14 matches the 10 columns and 4 rows counted above.
  EXPECT_NE(probed.output.find("distinct True 14"), std::string::npos) << probed.output;
  EXPECT_NE(probed.output.find("escapes True"), std::string::npos) << probed.output;
}

// Gurobi answers "infeasible or unbounded" (status 4) where presolve's dual reductions apply;
// the program solves again without them and reports what the window reports.
TEST(GurobipyExport, InfeasibleOrUnboundedIsDecidedAsTheWindowDecidesIt) {
  // The cases include free rays with and without constraints, an empty constraint block, a free
  // variable that is minimized, an infeasible row on another or on the same variable, an empty
  // sum, and integer models taken from the SciPy status test.
  const std::vector<std::string> models = {
      "dvar float+ x; maximize x; subject to { }",
      "dvar float+ x; dvar float+ y; maximize x; subject to { y <= 4; }",
      "dvar float+ x; maximize x; subject to { x >= 1; }",
      "dvar float x; minimize x; subject to { }",
      "dvar float+ x; dvar float+ y; maximize x; subject to { y <= -1; }",
      "dvar float+ x; minimize x; subject to { x <= -1; }",
      "range E = 1..0; dvar float+ x; minimize x; subject to { sum(i in E) x >= 1; }",
      "dvar int+ x; dvar float+ y; maximize x; subject to { x - y <= 3; }",
      "dvar boolean b[1..3]; dvar float+ w; maximize w;\n"
      "subject to { b[1] + b[2] + b[3] == 2; w >= b[1]; }",
      "dvar int x; dvar int y; maximize x + y; subject to { 2 * x - 2 * y == 1; }",
      "dvar int+ x; dvar int+ y; dvar float+ w; maximize w;\n"
      "subject to { 2 * x - 2 * y == 1; w <= x; }",
      "dvar boolean b[1..3]; dvar float+ w; maximize w;\n"
      "subject to { 2 * b[1] + 2 * b[2] + 2 * b[3] == 3; w >= b[1]; }",
  };
  TempDir dir;
  std::vector<core_test::Started> programs;
  for (size_t i = 0; i < models.size(); ++i) {
    std::string path =
        dir.write("case" + std::to_string(i) + ".py", compile(models[i], std::nullopt, "gurobi"));
    // All programs start together; each is then checked against solve's answer, which gets the
    // same deadline.
    programs.push_back(core_test::start_program(with_stand_in({kPython, path})));
  }
  for (size_t i = 0; i < models.size(); ++i) {
    auto expected = core_test::solve_text_in_child(models[i], "", core_test::kHangSeconds);
    auto run = core_test::finish_program(programs[i], core_test::kHangSeconds);
    ASSERT_FALSE(run.timed_out) << models[i];
    ASSERT_EQ(run.exit_code, 0) << models[i] << "\n" << run.output;
    expect_agrees(read_output(run.output), expected, models[i]);
  }
}

// Where the relaxation has no finite optimum, the gurobipy program looks for a point with no
// objective; on an integer column without a bound that search need not end, so it stops after
// 200 nodes (Gurobi's NodeLimit), as the SciPy program's does, and no other solve is limited.
TEST(GurobipyExport, TheSearchForAPointOnUnboundedIntegersStopsAfter200Nodes) {
  // limited says whether one of the program's solves should run with NodeLimit 200; it is true
  // only where an integer column has no finite bound.
  struct Case {
    std::string model;
    std::string status;
    bool limited;
  };
  // The integer x in -5..5 and the booleans are bounded, so their search ends and no solve is
  // limited.
  const std::vector<Case> cases = {
      {"dvar int+ x; dvar float+ y; maximize x; subject to { x - y <= 3; }", "unbounded", true},
      {"dvar int x; dvar int y; dvar int z; dvar float+ w; maximize w;\n"
       "subject to { x - 2 * y == 0; x - 3 * z == 1; w - x <= 0; }",
       "unbounded", true},
      {"dvar int x in -5..5; dvar float w; minimize w; subject to { w <= 3 * x; }", "unbounded",
       false},
      {"dvar boolean b[1..3]; dvar float+ w; maximize w;\n"
       "subject to { b[1] + b[2] + b[3] == 2; w >= b[1]; }",
       "unbounded", false},
  };
  TempDir dir;
  // Runs the program at sys.argv[1], then prints every NodeLimit its solves had.
  const std::string probe = dir.write("limits.py",
                                      "import runpy, sys\nimport gurobipy\n"
                                      "seen = []\nsolve = gurobipy.Model.optimize\n"
                                      "def optimize(self):\n"
                                      "    seen.append(self.Params.NodeLimit)\n"
                                      "    solve(self)\n"
                                      "gurobipy.Model.optimize = optimize\n"
                                      "runpy.run_path(sys.argv[1])\n"
                                      "print('node limits', sorted(set(seen)))\n");
  for (const Case& c : cases) {
    const std::string path = dir.write("case.py", compile(c.model, std::nullopt, "gurobi"));
    const auto run = run_program(with_stand_in({kPython, probe, path}));
    ASSERT_EQ(run.exit_code, 0) << c.model << "\n" << run.output;
    EXPECT_EQ(read_output(run.output).status, c.status) << c.model;
    // 1e+100 is how Python prints GRB.INFINITY, the default NodeLimit that the rules test checks.
    // A limited case must show both values: one solve ran with 200 and at least one other ran with
    // no limit.
    EXPECT_NE(run.output.find(c.limited ? "node limits [200, 1e+100]\n" : "node limits [1e+100]\n"),
              std::string::npos)
        << c.model << "\n"
        << run.output;
  }
}

// The stand-in keeps the documented rules the fixes rely on, so a program without them fails.
TEST(GurobipyExport, TheStandInKeepsGurobisDocumentedRules) {
  TempDir dir;
  // The first model checks, in order: a non-ASCII name is refused with GurobiError; a new variable
  // defaults to LB 0, an infinite UB and continuous type; maximizing the unbounded x gives status
  // 4, then 5 once DualReductions is 0, and ObjVal then raises. It then prints MIPGap and shows
  // that a bound change stays pending until the next optimize applies it.
  std::string probe =
      dir.write("rules.py",
                "import gurobipy as gp\nfrom gurobipy import GRB\n"
                "m = gp.Model()\n"
                "try:\n    m.addVar(name='send[Z\\u00fcrich]')\n    print('ascii accepted')\n"
                "except gp.GurobiError as e:\n    print('ascii refused:', e)\n"
                "x = m.addVar()\nm.update()\n"
                "print('defaults', x.LB, x.UB == GRB.INFINITY, x.VType == GRB.CONTINUOUS)\n"
                "m.setObjective(x, GRB.MAXIMIZE)\nm.Params.OutputFlag = 0\nm.optimize()\n"
                "print('status', m.Status)\n"
                "m.Params.DualReductions = 0\nm.optimize()\nprint('status', m.Status)\n"
                "try:\n    m.ObjVal\nexcept gp.GurobiError:\n    print('no ObjVal')\n"
                "print('gap', m.Params.MIPGap)\n"
                "x.UB = 3\nprint('pending', x.UB == GRB.INFINITY)\n"
                "m.optimize()\nprint('applied', x.UB, m.Status, m.ObjVal)\n"
                // a search of 30 counts under 5 rows, held to one node, then let run
                "k = gp.Model()\nk.Params.OutputFlag = 0\n"
                "print('no node limit', k.Params.NodeLimit == GRB.INFINITY)\n"
                "xs = [k.addVar(ub=5, vtype=GRB.INTEGER) for i in range(30)]\n"
                "for r in range(5):\n"
                "    k.addLConstr(gp.LinExpr([(7 * i + 13 * r) % 47 + 3 for i in range(30)], xs),\n"
                "                 GRB.LESS_EQUAL, 301)\n"
                "k.setObjective(gp.LinExpr([(11 * i) % 41 + 5 for i in range(30)], xs), "
                "GRB.MAXIMIZE)\n"
                "k.Params.NodeLimit = 1\nk.optimize()\nprint('node limit', k.Status)\n"
                "k.Params.NodeLimit = GRB.INFINITY\nk.optimize()\nprint('let run', k.Status)\n");
  // The second model has 30 integer variables in 0..5 and 5 rows capped at 301, with coefficients
  // from small modular formulas. With NodeLimit 1 it stops with Gurobi's node-limit status 8; with
  // no limit it reaches status 2.
  auto run = run_program(with_stand_in({kPython, probe}));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("ascii refused: Name 'send[Zürich]' contains a non-ASCII character"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("defaults 0.0 True True"), std::string::npos) << run.output;
  // Gurobi's status 4 means infeasible or unbounded, and 5 means unbounded once dual reductions
  // are off.
  EXPECT_NE(run.output.find("status 4\nstatus 5\nno ObjVal"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("gap 0.0001"), std::string::npos) << run.output;
  // With x.UB applied as 3.0, maximizing x ends optimal (status 2) at objective 3.0.
  EXPECT_NE(run.output.find("pending True\napplied 3.0 2 3.0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("no node limit True\nnode limit 8\nlet run 2\n"), std::string::npos)
      << run.output;
}
