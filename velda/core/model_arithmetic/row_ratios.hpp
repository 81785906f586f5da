#pragma once
// Model arithmetic, below every step of the solve: how far apart a row's numbers lie. A solver's
// tolerances are relative to a row, so where its numbers lie far apart they may be real amounts
// in the columns; these judge where an answer needs more than the solver's word.
#include "velda/core/instance.hpp"

namespace velda::core {

// The largest ratio of coefficients within one row that holds an integer column (0 for none).
// From 1e6 up the row is a big-M row: there a solver's tolerance for taking a value as whole is
// a real amount in the row.
double integer_row_ratio(const LinearModel& lp);
constexpr double kBigMRatio = 1e6;

// True where some row's numbers, its coefficients and its bounds other than 0, lie kBigMRatio
// times apart or more.
bool numbers_far_apart(const LinearModel& lp);

// True where a row's continuous coefficients, its bounds (other than 0) and the width of a
// ranged row lie 1e4 times apart or more, or where an integer column's coefficient lies that far
// below the row's continuous ones: there a bound of the solver's search is in doubt. (A big-M
// row, press <= 1e9 * on, keeps its continuous side plain. An integer whose step moves the row
// by less than CLP's tolerances, 7 * k beside 2.5e8 * y, has a reduced cost the relaxation may
// take for zero, and CBC's bound then leaves out what its step gains.)
bool wide_numbers(const LinearModel& lp);

}  // namespace velda::core
