#pragma once
// Before the solve's steps: the columns that the model fixes are set at their values and taken
// out, with the rows that fix them, so the search and the certificate see only the model that is
// left. A column is fixed by its own bounds (x in 2..2) or by a row of it alone that is an
// equality (q[i] == 2), and is taken out where it is in no other row but rows of it alone.
// Sixty-one such columns beside a model of seven once took it past the size at which the exact
// search decides it, and it was left "feasible" at its optimum.
//
// Every value is exact: a fixed column is taken out only where its value is an exact double
// that its rows of one term hold exactly; else it is left in the model for the search.
#include <vector>

#include "velda/core/cbc_outcome.hpp"
#include "velda/core/instance.hpp"

namespace velda::core {

struct FixedColumns {
  LinearModel left;           // the model without the fixed columns and their rows
  std::vector<long> cols;     // the column of the model for each column of `left`
  std::vector<long> rows;     // the row of the model for each row of `left`
  std::vector<double> value;  // each column's fixed value (for those taken out)
  bool any() const { return !value.empty(); }
};

// The columns `lp` fixes, and the model left without them; `any()` is false where none can be
// taken out, or where nothing would be left.
FixedColumns fixed_columns(const LinearModel& lp);

// `out`, an answer to `f.left`, as an answer to `lp`: the fixed columns at their values, rows and
// columns named by their place in `lp`, the objective of the whole point.
void answer_with_fixed(const LinearModel& lp, const FixedColumns& f, CbcOutcome& out);

}  // namespace velda::core
