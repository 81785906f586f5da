/*
 * Judges solver answers against an exact reference, for differential tests. small_model_of builds
 * a model's instance and copies its columns, objective and rows into a SmallModel. judge_answer
 * checks an answer's status, then its point against bounds and rows, then its objective against
 * the reference optimum. Departures that the point check's tolerance can explain are not marked
 * wrong. OutcomeTable tallies the judgements by kind and keeps details for at most 400 wrong
 * seeds.
 */
#include "differential.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "velda/core/model_loading.hpp"

namespace core_test {
namespace {

// The kind is prefixed "wrong: " so every wrong kind is tallied under its own name, apart from the
// accepted ones.
Judgement wrong(const std::string& kind, const std::string& detail) {
  return {"wrong: " + kind, true, detail};
}

// Within this share of the optimum's magnitude, an objective is the optimum.
constexpr double kSameObjective = 1e-9;

}  // namespace

// The instance is loaded with no data and must be built before lp() is read.
SmallModel small_model_of(const std::string& model) {
  auto inst = velda::core::load_instance(model, std::nullopt);
  inst->build();
  const velda::core::LinearModel& lp = inst->lp();
  SmallModel m;
  m.maximize = lp.maximize;
  m.cols.resize(lp.ncols);
  // Column names come by index j, which is why cols is sized to lp.ncols first.
  inst->for_each_column([&](const std::string& name, long j) { m.cols[j].name = name; });
  for (long j = 0; j < lp.ncols; ++j) {
    m.cols[j].integer = lp.is_int[j];
    m.cols[j].lb = lp.col_lb[j];
    m.cols[j].ub = lp.col_ub[j];
  }
  m.obj = lp.obj;
  for (long r = 0; r < lp.nrows(); ++r) {
    SmallRow row{"row " + std::to_string(r + 1), {}, lp.row_lb[r], lp.row_ub[r]};
    // Row r's terms are entries row_start[r] up to row_start[r + 1] - 1; with row_start {0, 2, 5},
    // row 1 takes entries 0 and 1 and row 2 takes 2, 3 and 4.
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
      row.terms.push_back({lp.row_cols[k], lp.row_vals[k]});
    m.rows.push_back(row);
  }
  return m;
}

Judgement judge_answer(const SmallModel& m, const ExactAnswer& ref,
                       const nlohmann::ordered_json& r) {
  // A missing status reads as "", which falls through to the "status" wrong case below.
  const std::string status = r.value("status", "");
  const std::string said = status + " (" + r.value("message", "") + ")";
  const std::string expected =
      "reference " + ref.status + (ref.status == "optimal" ? " " + exact_number(ref.optimum) : "");
  // A child solve that failed or hit its deadline is always wrong, whatever the reference says.
  if (status == "failed" || status == "timed out")
    return wrong("the solve " + status, "the solve " + status + "; " + expected);
  // a model infeasible by less than the point check's tolerance has points within it: an
  // answer that says it could not decide is honest there
  const bool undecided = status == "error" || status == "infeasible or unbounded";
  if (undecided && ref.status == "infeasible" && exact_answer(m, true).status != "infeasible")
    return {status + " on a model infeasible within tolerance", false, ""};
  if (status == "error") return wrong("error", said + "; " + expected);
  if (status == "infeasible" || status == "unbounded" || status == "infeasible or unbounded") {
    if (status == ref.status) return {status + ", right", false, ""};
    // a point within the tolerance of the point check makes an infeasible model unbounded
    if (status == "unbounded" && ref.status == "infeasible" &&
        exact_answer(m, true).status == "unbounded")
      return {"unbounded on an infeasible model, within tolerance", false, ""};
    return wrong(status + " where " + ref.status, said + "; " + expected);
  }
  if (status != "optimal" && status != "feasible")
    return wrong("status " + status, said + "; " + expected);
  // a point: every column printed, as a number
  std::vector<double> x(m.cols.size(), 0);
  const nlohmann::ordered_json& solution = r["solution"];
  // Every model column must have a numeric value; a missing one makes the answer wrong before any
  // row is checked.
  for (size_t j = 0; j < m.cols.size(); ++j) {
    if (!solution.contains(m.cols[j].name) || !solution[m.cols[j].name].is_number())
      return wrong("point incomplete", said + ": no value of " + m.cols[j].name);
    x[j] = solution[m.cols[j].name].get<double>();
  }
  for (int i = 1; i <= m.pad; ++i) {  // in no row: only their own bounds hold them
    const std::string name = "pad[" + std::to_string(i) + "]";
    if (!solution.contains(name) || !solution[name].is_number())
      return wrong("point incomplete", said + ": no value of " + name);
    const double v = solution[name].get<double>();
    // Written as a negated range test so that a NaN value also counts as breaking its bound.
    if (!(v >= -1e-6 && v <= 1 + 1e-6))
      return wrong(status + " with a point that breaks a bound",
                   said + ": " + name + " = " + exact_number(v));
  }
  std::string missed;
  // point_fit names the broken row in missed.
  const PointFit fit = point_fit(m, x, &missed);
  if (fit == PointFit::breaks)
    return wrong(status + " with a point that breaks a row", said + ": breaks " + missed);
  const bool within = fit == PointFit::within_tolerance;
  const std::string suffix = within ? ", point within tolerance" : "";
  const double objective = exact_objective(m, x);
  if (ref.status == "infeasible") {
    if (within) return {status + " on an infeasible model" + suffix, false, ""};
    return wrong(status + " where infeasible", said + "; " + expected);  // cannot be: it holds
  }
  if (ref.status == "unbounded") {
    if (status == "feasible") return {"feasible on an unbounded model" + suffix, false, ""};
    return wrong("optimal where unbounded", said + "; " + expected);
  }
  // room scales with the optimum: an optimum of -250 gives 2.5e-7, while any optimum under 1 in
  // magnitude gives 1e-9.
  const double room = kSameObjective * std::max(1.0, std::fabs(ref.optimum));
  // Positive gain means better than the reference optimum: minimizing with optimum 10 and
  // objective 9.9 gives gain 0.1.
  const double gain = m.maximize ? objective - ref.optimum : ref.optimum - objective;
  if (gain > room) {  // better than the optimum: only a point within tolerance can be
    if (within) return {status + " past the optimum" + suffix, false, ""};
    return wrong(status + " past the optimum", said + "; " + expected);
  }
  const bool at_optimum = gain >= -room;
  // A feasible answer that is not past the optimum is never wrong, near or short of it.
  if (status == "feasible")
    return {std::string(at_optimum ? "feasible at the optimum" : "feasible short of the optimum") +
                suffix,
            false, ""};
  if (!at_optimum)
    return wrong("optimal short of the optimum",
                 said + " at " + exact_number(objective) + "; " + expected);
  return {"optimal, right" + suffix, false, ""};
}

// Every call counts the model and its kind; a wrong one also stores its detail by seed, and a seed
// already held has its detail replaced.
void OutcomeTable::add(std::uint64_t seed, const Judgement& j) {
  ++models;
  ++kinds[j.kind];
  if (!j.wrong) return;
  ++wrong;
  if (wrong_seeds.size() < 400) wrong_seeds[seed] = j.detail;
}

std::string OutcomeTable::text() const {
  std::string out;
  char line[200];
  for (const auto& [kind, count] : kinds) {
    // snprintf cuts a line at 199 characters, so a very long kind is shortened in the table.
    std::snprintf(line, sizeof line, "%8ld  %s\n", count, kind.c_str());
    out += line;
  }
  std::snprintf(line, sizeof line, "%8ld  models, %ld wrong\n", models, wrong);
  out += line;
  for (const auto& [seed, detail] : wrong_seeds)
    out += "seed " + std::to_string(seed) + ": " + detail + "\n";
  return out;
}

}  // namespace core_test
