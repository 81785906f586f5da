#pragma once
// The second step of the solve: the model as CBC searches it. A model with big coefficients is
// searched with them strengthened (row_strengthening); an integer model keeps its strengthened
// form for the certificate, whose search for any point it serves too.
#include "velda/core/instance.hpp"

namespace velda::core {

// The product of the second step, which the search and the certificate take as it stands.
struct SearchModel {
  const LinearModel* written = nullptr;  // the model in the units of the first step
  LinearModel strong;                    // its coefficients strengthened; for an integer model
  long integers = 0;                     // its integer columns
  // A row whose integer columns cannot meet it (has_integer_row_without_point): the model is
  // infeasible, and no search is needed to say so.
  bool no_whole_point = false;
  bool big = false;  // big coefficients: CBC searches `strong`
  // A row of `strong` that a big coefficient still reaches (big_coefficient_row), -1 for none:
  // there a search's bound, or its "none", proves nothing.
  long big_row = -1;
  bool open_integers = false;  // an integer column without a finite bound
  // A row of integer columns alone whose coefficients lie far apart (integer_row_far_apart),
  // -1 for none: the search's cuts from it prove no bound.
  long cut_row = -1;
  // How far apart its rows' numbers lie, in the units it is searched in (row_ratios): where
  // they lie far apart, the solver's answer is in doubt.
  bool numbers_far_apart = false;
  bool wide_numbers = false;
  long wide_row = -1;  // the first row whose numbers make wide_numbers true
  const LinearModel& lp() const { return *written; }
  const LinearModel& searched() const { return big ? strong : *written; }
};

// The second step: `lp`, as the first step gives it, made ready for the search, and judged for
// how far apart its numbers lie; `cut_row` is integer_row_far_apart of the model as written.
// `lp` must outlive the result.
SearchModel strengthened(const LinearModel& lp, long cut_row);

}  // namespace velda::core
