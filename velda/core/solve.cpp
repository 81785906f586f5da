// solve: instantiate a model file with its data file and solve it with the built-in CBC.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/json.hpp"
#include "velda/core/cbc_backend.hpp"
#include "velda/core/cbc_load.hpp"
#include "velda/core/cbc_search.hpp"
#include "velda/core/model_arithmetic/row_ratios.hpp"
#include "velda/core/model_loading.hpp"
#include "velda/core/unbounded_claim.hpp"

namespace velda::core {
namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// `big_row` names the row whose big coefficient kept a "feasible" from a proved bound, if any.
std::string sentence(const std::string& status, const std::string& detail, bool bounded,
                     const std::string& big_row) {
  if (status == "optimal") return "Optimal solution found.";
  if (status == "feasible" && !bounded)
    return "A feasible solution was found: its point holds for every constraint, but no bound "
           "on the objective was proved" +
           (big_row.empty()
                ? (detail.empty() ? std::string(".") : ": " + detail + ".")
                : ", because the big coefficient in " + big_row +
                      " still reaches the solver. A smaller big number there, or a bound on the "
                      "variable it limits, lets the solver prove the optimum.");
  if (status == "feasible")
    return "A feasible solution was found; the search stopped at " + detail +
           " before proving optimality.";
  if (status == "infeasible")
    return detail.empty() ? "The model is infeasible: no point meets every constraint."
                          : "The model is infeasible: " + detail + ".";
  if (status == "unbounded")
    return "The model is unbounded: the objective can improve without limit.";
  if (status == "infeasible or unbounded")
    return detail.empty() ? "The model is infeasible or unbounded."
                          : "The model is infeasible or unbounded: " + detail + ".";
  return "The solver failed: " + detail + ".";
}

// How far apart the numbers of row `r` lie, as the model writes them: its coefficients, and with
// `bounds` its bounds other than 0 too. "from 3.57793e+09 to 5.15774e+13, 1.44e+04 times apart"
std::string spread_text(const LinearModel& lp, long r, bool bounds) {
  const auto [smallest, largest] = row_spread(lp, r, bounds);
  char text[120];
  std::snprintf(text, sizeof text, "from %.6g to %.6g, %.3g times apart", smallest, largest,
                largest / smallest);
  return text;
}

// Why a "feasible" has no bound, where a row's numbers lie too far apart: the row as the model
// names it, its numbers as written, and what lets the solver prove the optimum.
std::string far_apart_text(const LinearModel& lp, const CbcOutcome& out, Instance& inst) {
  if (out.cut_row >= 0)
    return "the amounts of the integer variables in " + inst.row_name_at(out.cut_row) + " run " +
           spread_text(lp, out.cut_row, false) +
           ", too far apart for the solver's cuts from that constraint to prove a bound, and its "
           "search without those cuts stopped before proving one; amounts closer in size there "
           "let the solver prove the optimum";
  return "the numbers of " + inst.row_name_at(out.wide_row) + " run " +
         spread_text(lp, out.wide_row, true) +
         ", too far apart for the solver's tolerances to settle its bound, and the program's own "
         "search stopped before proving one; that constraint stated in units that bring its "
         "numbers closer together lets the solver prove the optimum";
}

// Why a "feasible" has no bound where the search that proves bounds called the model infeasible,
// or ended without an answer that holds, though the point holds: that search proved nothing, and
// where the program's own search ran after it, how that ended and the row that put the search in
// doubt.
std::string overturned_text(const LinearModel& lp, const CbcOutcome& out, Instance& inst) {
  std::string text = out.overturned == "infeasible"
                         ? "the solver's search called the model infeasible, though this point "
                           "holds, so no bound of that search counts"
                         : "the solver's search ended without a point that holds, so no bound of "
                           "that search counts";
  if (out.own_search_stopped) text += ", and the program's own search stopped before proving one";
  if (out.wide_row >= 0)
    text += "; the numbers of " + inst.row_name_at(out.wide_row) + " run " +
            spread_text(lp, out.wide_row, true) +
            ", too far apart for the solver's tolerances to be trusted there; that constraint "
            "stated in units that bring its numbers closer together takes that doubt away";
  return text;
}

// An integer column's value as the result gives it: the whole number, as JSON's integers hold
// it from -2^63 to 2^64 (12500000000000000000); past that, the double the point check tested,
// which is a whole number too (1e+20).
nlohmann::ordered_json whole_number(double v) {
  if (v >= -0x1p63 && v < 0x1p63) return static_cast<long long>(v);
  if (v >= 0 && v < 0x1p64) return static_cast<unsigned long long>(v);
  return v;
}

// The name of the column `col` as the result gives it.
std::string column_name(const Instance& inst, long col) {
  std::string name;
  inst.for_each_column([&](const std::string& n, long j) {
    if (j == col) name = n;
  });
  return name;
}

}  // namespace

nlohmann::ordered_json solve(const std::string& model_path, const std::string& data_path,
                             const std::string& solver) {
  check_solver(solver);
  auto t0 = std::chrono::steady_clock::now();
  std::string model_text = read_text_file(model_path);
  std::optional<std::string> data_text;
  if (!data_path.empty()) data_text = read_text_file(data_path);
  auto inst = load_instance(model_text, data_text);
  inst->build();
  const LinearModel& lp = inst->lp();
  double compile_seconds = seconds_since(t0);

  auto t1 = std::chrono::steady_clock::now();
  CbcOutcome out;
  if (!lp.infeasible.empty()) {
    out.status = "infeasible";
    out.detail = lp.infeasible;
  } else {
    out = cbc_solve(lp);
  }
  if (out.breach.found())  // named as the model names it
    out.detail = breach_text(
        out.breach, out.breach.row >= 0 ? inst->row_name_at(out.breach.row)
                                        : "the bounds of " + column_name(*inst, out.breach.col));
  if (out.reach_row >= 0) out.detail = reach_text(inst->row_name_at(out.reach_row));
  if (out.limit_col >= 0)
    out.detail = limit_text("the value of " + column_name(*inst, out.limit_col));
  if (out.status == "feasible" && out.detail.empty() && !out.overturned.empty())
    out.detail = overturned_text(lp, out, *inst);
  else if (out.status == "feasible" && (out.cut_row >= 0 || out.wide_row >= 0))
    out.detail = far_apart_text(lp, out, *inst);
  const bool bounded = out.has_solution && !std::isnan(out.best_bound);
  const std::string big_row = out.status == "feasible" && !bounded && out.big_row >= 0
                                  ? inst->row_name_at(out.big_row)
                                  : "";
  double solve_seconds = seconds_since(t1);

  nlohmann::ordered_json result;
  result["status"] = out.status;
  result["objective_value"] = out.has_solution ? nlohmann::ordered_json(out.objective) : nullptr;
  nlohmann::ordered_json solution = nlohmann::ordered_json::object();
  if (out.has_solution)
    inst->for_each_column([&](const std::string& name, long col) {
      double v = out.x[col];  // as checked: whole for an integer column
      // Column names are unique, so members are appended without a lookup.
      if (lp.is_int[col])
        base::append_member(solution, name, whole_number(v));
      else
        base::append_member(solution, name, v);
    });
  result["solution"] = std::move(solution);

  long nint = 0;
  for (char c : lp.is_int) nint += c;
  const bool gurobi = solver == "gurobi";
  nlohmann::ordered_json stats;
  stats["variables"] = lp.ncols;
  stats["integer_variables"] = nint;
  stats["constraints"] = lp.nrows();
  stats["nonzeros"] = lp.nonzeros();
  stats["compile_seconds"] = compile_seconds;
  stats["solve_seconds"] = solve_seconds;
  stats["nodes"] = out.nodes;
  stats["iterations"] = out.iterations;
  // A point found beside the solver's search has no bound it proved (NaN).
  stats["best_bound"] = bounded ? nlohmann::ordered_json(out.best_bound) : nullptr;
  if (bounded) {
    double gap =
        std::fabs(out.objective - out.best_bound) / std::max(1e-10, std::fabs(out.objective));
    stats["gap"] = gap < 1e-12 ? 0.0 : gap;
  } else {
    stats["gap"] = nullptr;
  }
  stats["backend"] = gurobi ? "CBC (built in, standing in for Gurobi)" : "CBC (built in)";
  stats["backend_version"] = cbc_version();
  result["stats"] = std::move(stats);
  std::string message = sentence(out.status, out.detail, bounded, big_row);
  if (gurobi)
    message +=
        " Solved with the built-in CBC: Gurobi is not part of this build; export the "
        "model as a gurobipy program to run it on Gurobi.";
  result["message"] = message;
  return result;
}

}  // namespace velda::core
