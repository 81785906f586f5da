// The gurobipy program under Gurobi's lazy updates: Gurobi answers no query of a variable or
// constraint added or changed since its last update, so the program reads back nothing but its
// solution, and the suite's stand-in refuses those queries as Gurobi does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core_test_util.hpp"
#include "exported_program.hpp"

namespace {

struct UpdateCase {
  std::string name;
  std::string model;
  std::string status;
  double objective;
};

}  // namespace

// Ordinary models whose rows the program changes before its first solve (an equality that
// loses its slack is given again as a one-sided row): the program once read the name of the
// row it replaces from Gurobi, which had not yet taken the row in, and stopped on the error.
TEST(GurobipyUpdates, ModelsWhoseRowsChangeBeforeTheFirstSolveAreAnswered) {
  const UpdateCase cases[] = {
      {"trucks",
       "dvar int trucks in 0..3; dvar float+ load; dvar float+ spare;\n"
       "minimize 7*trucks;\n"
       "subject to { carry: load + spare == 40*trucks; need: load >= 90; }\n",
       "optimal", 21.0},
      {"free column fixed by an equality",
       "dvar int+ k1; dvar float z1; minimize 0;\n"
       "subject to { r1: -1*z1 == 31; cap_k1: -1*k1 >= -3; }\n",
       "optimal", 0.0},
      {"overtime",
       "dvar int people in 0..10; dvar float+ overtime;\n"
       "minimize 3*overtime + 5*people;\n"
       "subject to { ot: overtime == 2*people - 1; need: people >= 2; }\n",
       "optimal", 19.0},
  };
  core_test::TempDir dir;
  for (const UpdateCase& c : cases) {
    const std::string path =
        dir.write("case.py", export_test::compile(c.model, std::nullopt, "gurobi"));
    const auto run =
        core_test::run_program(export_test::with_stand_in({export_test::kPython, path}));
    ASSERT_EQ(run.exit_code, 0) << c.name << "\n" << run.output;
    const export_test::Printed p = export_test::read_output(run.output);
    EXPECT_EQ(p.status, c.status) << c.name << "\n" << run.output;
    EXPECT_EQ(std::strtod(p.objective.c_str(), nullptr), c.objective) << c.name << "\n"
                                                                      << run.output;
    EXPECT_EQ(export_test::printed_point_breaks(c.model, "", p), "") << c.name;
  }
}

// What Gurobi's reference manual says of lazy updates and solution attributes, which the
// programs are run against: a query of a new object raises until the update, a change reads as
// the old value until then, processing a change discards the solution, X needs a solution, and
// Pi and RC need a continuous model solved to optimality.
TEST(GurobipyUpdates, TheStandInAnswersNoQueryOfWhatGurobiHasNotUpdated) {
  core_test::TempDir dir;
  const std::string probe = dir.write(
      "updates.py",
      "import gurobipy as gp\nfrom gurobipy import GRB\n"
      "def read(what, get):\n"
      "    try:\n        print(what, get())\n"
      "    except gp.GurobiError as e:\n        print(what, 'raises', e)\n"
      "m = gp.Model()\nm.Params.OutputFlag = 0\n"
      "x = m.addVar(ub=4, name='x')\nb = m.addVar(vtype=GRB.INTEGER, ub=1, name='b')\n"
      "c = m.addLConstr(x - 10 * b, GRB.LESS_EQUAL, 0, name='link')\n"
      "for attr in ('VarName', 'LB', 'UB', 'VType', 'Obj', 'X', 'RC'):\n"
      "    read('new x.' + attr, lambda: getattr(x, attr))\n"
      "for attr in ('ConstrName', 'Sense', 'RHS', 'Pi'):\n"
      "    read('new c.' + attr, lambda: getattr(c, attr))\n"
      "c.RHS = 1.0\nm.chgCoeff(c, b, -2.0)\nm.setObjective(x + b, GRB.MAXIMIZE)\n"
      "m.update()\n"
      "read('updated', lambda: (x.VarName, x.LB, x.UB, x.VType, x.Obj, c.ConstrName, c.Sense, "
      "c.RHS))\n"
      "read('unsolved x.X', lambda: x.X)\n"
      "m.optimize()\n"
      "read('MIP', lambda: (m.Status, m.SolCount, m.ObjVal, x.X, round(b.X)))\n"
      "read('MIP c.Pi', lambda: c.Pi)\nread('MIP x.RC', lambda: x.RC)\n"
      "x.UB = 2.0\nread('changed x.UB', lambda: x.UB)\n"
      "read('pending x.X', lambda: x.X)\n"
      "m.update()\nread('updated x.UB', lambda: x.UB)\n"
      "read('discarded', lambda: (m.Status, m.SolCount))\nread('discarded x.X', lambda: x.X)\n"
      "b.VType = GRB.CONTINUOUS\nx.UB = 4.0\nm.optimize()\n"
      "read('LP', lambda: (m.Status, m.ObjVal, round(c.Pi, 9), x.RC == 0, round(b.RC, 9)))\n"
      "m.remove(c)\nread('pending removal', lambda: c.ConstrName)\n"
      "m.update()\nread('removed c.ConstrName', lambda: c.ConstrName)\n"
      "y = m.addVar(name='y')\nm.addLConstr(y, GRB.LESS_EQUAL, -1)\nm.optimize()\n"
      "read('infeasible', lambda: (m.Status, m.SolCount))\n"
      "read('infeasible y.X', lambda: y.X)\nread('infeasible x.RC', lambda: x.RC)\n");
  const auto run =
      core_test::run_program(export_test::with_stand_in({export_test::kPython, probe}));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output,
            "new x.VarName raises Unable to retrieve attribute 'VarName'\n"
            "new x.LB raises Unable to retrieve attribute 'LB'\n"
            "new x.UB raises Unable to retrieve attribute 'UB'\n"
            "new x.VType raises Unable to retrieve attribute 'VType'\n"
            "new x.Obj raises Unable to retrieve attribute 'Obj'\n"
            "new x.X raises Unable to retrieve attribute 'X'\n"
            "new x.RC raises Unable to retrieve attribute 'RC'\n"
            "new c.ConstrName raises Unable to retrieve attribute 'ConstrName'\n"
            "new c.Sense raises Unable to retrieve attribute 'Sense'\n"
            "new c.RHS raises Unable to retrieve attribute 'RHS'\n"
            "new c.Pi raises Unable to retrieve attribute 'Pi'\n"
            "updated ('x', 0.0, 4.0, 'C', 1.0, 'link', '<', 1.0)\n"
            "unsolved x.X raises Unable to retrieve attribute 'X'\n"
            "MIP (2, 1, 4.0, 3.0, 1)\n"
            "MIP c.Pi raises Unable to retrieve attribute 'Pi'\n"
            "MIP x.RC raises Unable to retrieve attribute 'RC'\n"
            "changed x.UB 4.0\n"
            "pending x.X 3.0\n"
            "updated x.UB 2.0\n"
            "discarded (1, 0)\n"
            "discarded x.X raises Unable to retrieve attribute 'X'\n"
            "LP (2, 4.0, 1.0, True, 3.0)\n"
            "pending removal link\n"
            "removed c.ConstrName raises Unable to retrieve attribute 'ConstrName'\n"
            "infeasible (3, 0)\n"
            "infeasible y.X raises Unable to retrieve attribute 'X'\n"
            "infeasible x.RC raises Unable to retrieve attribute 'RC'\n");
}
