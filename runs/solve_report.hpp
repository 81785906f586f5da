#pragma once
// The text of the solve report, apart from the window that writes it.
#include <string>
#include <vector>

#include "base/text.hpp"

namespace runs {

// The report's pieces in order, each to be appended on its own. Throws base::ValueError when
// the result cannot be laid out (a status that is not text, a solution that is not a mapping).
std::vector<std::string> solve_report_pieces(const base::Json& results,
                                             const std::string& solver_name);

// The status message after the report: the message, else the status, else "Done". Throws
// base::ValueError when that value is not text.
std::string solve_report_status(const base::Json& results);

}  // namespace runs
