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
// solver's answer one with whole integers, over the program's own `_columns`, `_rows`,
// `_cost_terms` and `_cost_constant`.
std::string python_answer_helpers();

// The opening comment of a model text, as "# " lines.
std::string python_header_comment(const std::string& model_text);

}  // namespace velda::core
