// The solve report: solver, status, objective, solution, statistics and the solver's message.
#include "runs/solve_report.hpp"

#include "base/error.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace runs {

namespace {

// Adds one line per member, indented two spaces and in the mapping's own order, with the value
// rendered by base::str; an empty mapping adds nothing.
void add_entries(std::vector<std::string>& pieces, const base::Json& mapping) {
  for (const auto& [name, value] : mapping.items())
    pieces.push_back("  " + name + ": " + base::str(value) + "\n");
}

}  // namespace

std::vector<std::string> solve_report_pieces(const base::Json& results,
                                             const std::string& solver_name) {
  // Checked before any piece is built, so a result that is not a mapping leaves nothing to append.
  if (!results.is_object()) throw base::ValueError("the solve result is not a mapping");
  std::vector<std::string> pieces;
  pieces.push_back("\nSolver: " + solver_name + "\n");

  // A result without "status" still reports it, as UNKNOWN; only a status that is present but not
  // text throws.
  std::string status = "UNKNOWN";
  if (auto s = results.find("status"); s != results.end()) {
    if (!s->is_string()) throw base::ValueError("the status is not text: " + base::str(*s));
    status = s->get<std::string>();
  }
  pieces.push_back("\nStatus: " + status + "\n");

  // Only an absent or null objective is left out, so an objective of 0 still prints as "Objective:
  // 0".
  if (auto o = results.find("objective_value"); o != results.end() && !o->is_null())
    pieces.push_back("Objective: " + base::str(*o) + "\n");

  // The mapping check runs only on a solution that base::truthy accepts, so one it rejects is
  // skipped with no heading and no error.
  if (auto s = results.find("solution"); s != results.end() && base::truthy(*s)) {
    if (!s->is_object()) throw base::ValueError("the solution is not a mapping: " + base::str(*s));
    pieces.push_back("Solution:\n");
    add_entries(pieces, *s);
  }

  if (auto s = results.find("stats"); s != results.end() && base::truthy(*s)) {
    pieces.push_back("\nSolver Statistics (from 'stats' field):\n");
    // Unlike the solution, statistics that are not a mapping are not rejected but printed whole on
    // one line.
    if (s->is_object())
      add_entries(pieces, *s);
    else
      pieces.push_back(base::str(*s) + "\n");
  } else {
    pieces.push_back("\nNo detailed solver statistics available from velda.solve.\n");
  }

  // The message line is added whenever the key exists, whatever its value.
  if (auto m = results.find("message"); m != results.end())
    pieces.push_back("Message: " + base::str(*m) + "\n");
  return pieces;
}

std::string solve_report_status(const base::Json& results) {
  const base::Json* chosen = nullptr;
  // The message wins only when base::truthy accepts it; otherwise a present status is used even
  // when it is null, which then throws below.
  if (auto m = results.find("message"); m != results.end() && base::truthy(*m))
    chosen = &*m;
  else if (auto s = results.find("status"); s != results.end())
    chosen = &*s;
  if (!chosen) return "Done";
  if (!chosen->is_string())
    throw base::ValueError("the status message is not text: " + base::str(*chosen));
  return chosen->get<std::string>();
}

}  // namespace runs

void RunsPart::_display_solve_results(const Json& results,
                                      const std::optional<std::string>& session_id,
                                      const std::optional<std::string>& solver_choice) {
  // An absent or empty choice falls back to the solver choice this part keeps.
  std::string solver_name =
      solver_choice && !solver_choice->empty() ? *solver_choice : _current_solver_choice;
  std::vector<std::string> pieces = runs::solve_report_pieces(results, solver_name);
  // The pieces follow each other within one turn of the event loop, so one append of them
  // all leaves the session, the panel and the file as appending them one by one would; a
  // result of 200,000 variables then costs one insert into the panel, not 200,000.
  size_t size = 0;
  for (const auto& piece : pieces) size += piece.size();
  std::string report;
  report.reserve(size);
  for (const auto& piece : pieces) report += piece;
  window()._append_output(report, session_id);
  // Set after the append: when the chosen status value is not text, the report is already shown
  // and only the status update throws.
  window().status_var.set(runs::solve_report_status(results));
}
