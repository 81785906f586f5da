#pragma once
// Standalone Python programs that mirror a model: its data as literals, index sets as
// lists, one loop per forall, sums as comprehensions, constraint names kept.
#include <string>
#include <unordered_set>

#include "velda/core/instance.hpp"

namespace velda::core {

// `header` is the model's opening comment, copied into the program as its introduction.
std::string scipy_program(const Instance& inst, const std::string& header);
std::string gurobipy_program(const Instance& inst, const std::string& header);

// The body shared by both programs: data, variables through `_var`, the objective into
// `_objective` and `_sense`, constraints through `_constrain` and `_constrain_range`,
// sums of variables through `_lsum`.
std::string python_model_body(const Instance& inst);

// The names a model's names must not take in either program: Python's keywords, the builtins
// and modules the programs use, and the program's settings. A model name among them, or one
// starting with '_' (as every name of the program's own does), is renamed to one the model does
// not use.
const std::unordered_set<std::string>& python_reserved_names();

// The helpers both programs use: `_name`, `_text`, `_irange`, `_unique`, and
// `_constrain` and `_constrain_range` over each program's own `_expr` and `_add_row`.
std::string python_common_helpers();

// The helpers both programs use to answer for the model as written: `_row_label`, which
// numbers rows, `_broken`, the check of a point, `_time_limit_fault`, `_start_clock` and
// `_seconds_left`, which keep every solve within TIME_LIMIT, and `_settle`, which makes the
// solver's answer one with whole integers that the model's own rows prove, over the program's
// own `_columns`, `_rows`, `_cost_terms`, `_cost_constant` and `_hand_rows`.
std::string python_answer_helpers();

// The step of both programs' solve that hands the solver each big coefficient of an integer
// column brought down to what its row needs: `_tighten`, which works out the bounds the rows
// (and the objective of a point that holds) imply and the rows strengthened within them, into
// `_lower`, `_upper` and `_given`, with the big coefficients left in `_big`, and `_trusted`,
// which says whether a claim of the solver's within given bounds counts. Each program hands
// `_given` to its solver through its own `_hand_rows`.
std::string python_strengthening_helpers();

// The step of both programs' solve that holds continuous columns in powers of two of their
// units where that brings a row's numbers together: `_scale_columns`, before the solve, and
// `_unscaled`, which puts the model as written back and its point in the model's units.
std::string python_column_scaling_helpers();

// The search both programs run on a small model in exact arithmetic, `_exact_answer`: a simplex
// method over Fractions inside a branch and bound over the integer columns, within a budget of
// work; its word is the one `_certify` prints where it decides one.
std::string python_exact_search_helpers();

// The last step of both programs' solve, `_certify`, which prints a status only with its proof,
// checked in exact fractions: a dual bound that meets an optimum's point, an improving ray beside
// an unbounded model's point, a second solve for an infeasible model without integer columns.
// Each program solves the linear programs it needs through its own `_lp`.
std::string python_certificate_helpers();

// The SciPy program's checks of a large model in whole arrays, which leave to the exact sums of
// `_faults` and `_dual_bound` only what floating point cannot settle: `_columns_in_doubt`,
// `_rows_in_doubt` and `_quick_dual_bound`. The gurobipy program has its own, which settle
// nothing.
std::string python_vector_checks();

// The SciPy program's helper, `_in_helper`: a process of its own that runs the calls of HiGHS past
// the numbers HiGHS takes in the program's own process, and ends with the program however the
// program ends.
std::string python_solver_helper();

// The opening comment of a model text, as "# " lines.
std::string python_header_comment(const std::string& model_text);

}  // namespace velda::core
