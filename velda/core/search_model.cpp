// The model as CBC searches it (see search_model.hpp).
#include "velda/core/search_model.hpp"

#include "velda/core/cbc_search.hpp"
#include "velda/core/integer_rows.hpp"
#include "velda/core/model_arithmetic/row_ratios.hpp"
#include "velda/core/row_strengthening.hpp"

namespace velda::core {

SearchModel strengthened(const LinearModel& lp, long cut_row) {
  SearchModel m;
  m.written = &lp;
  m.numbers_far_apart = numbers_far_apart(lp);
  m.wide_row = wide_numbers_row(lp);
  m.wide_numbers = m.wide_row >= 0;
  for (char c : lp.is_int) m.integers += c;
  if (m.integers == 0) return m;
  // No search ends on a row whose integer columns cannot meet it, so it is looked for first.
  m.no_whole_point = has_integer_row_without_point(lp);
  if (m.no_whole_point) return m;
  m.open_integers = has_open_integer_column(lp);
  m.strong = strengthen(lp).lp;
  m.big = integer_row_ratio(lp) >= kBigMRatio;
  m.big_row = big_coefficient_row(m.strong);
  m.cut_row = cut_row;
  return m;
}

}  // namespace velda::core
