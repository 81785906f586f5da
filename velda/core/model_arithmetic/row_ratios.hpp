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

// The first row of `written`, a model as written, of integer columns alone whose coefficients
// lie kCutRatio times apart or more and far from 1 (the largest past kFarFromOne, or below its
// inverse), -1 for none. The search derives its cuts, and its preprocessing its probing, from
// such a row in steps of its smallest coefficient against its largest, and even once scaled to
// units near 1 those have been seen to pass the optimum (covering work of 3.6e9 beside 5.2e13
// nanoseconds in one row; budgets over whole quantities of 1.6e9 to 6.7e11 cents, and of 3.6e9
// to 3.9e10). Rows of ordinary numbers (b + 8*n >= 24.5) are left to the search.
long integer_row_far_apart(const LinearModel& written);
constexpr double kCutRatio = 8;
constexpr double kFarFromOne = 128;

// The least and the largest magnitude of row `r`'s coefficients, and with `bounds` of its bounds
// too, other than 0 and infinite (infinite and 0 where it has none).
struct RowSpread {
  double smallest = kInf, largest = 0;
};
RowSpread row_spread(const LinearModel& lp, long r, bool bounds);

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

// The first row that makes wide_numbers true, -1 for none.
long wide_numbers_row(const LinearModel& lp);

}  // namespace velda::core
