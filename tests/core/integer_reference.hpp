#pragma once
// The exact answer to a SmallModel of integer columns alone whose numbers are all whole, by a
// depth-first search in 128-bit integers rather than by trying every assignment: a branch is
// left where some row can no longer hold, or where a bound on the objective shows it cannot
// better the best point found. Models in bytes and cents (unit_families.hpp) have 2^28 and more
// assignments; this decides them in milliseconds.
#include <optional>
#include <utility>
#include <vector>

#include "exact_reference.hpp"

namespace core_test {

// The answer to `m`, each integer column within `range` (its declared bounds narrowed by its
// rows of one term), or nothing where `m` has a continuous column or a number that is not whole
// (or past 2^62, or a range past 2^20), which the enumeration decides instead. Every row is held
// exactly, so the answer is the one the enumeration gives; a model of whole numbers misses a
// row by 1 at least, so it is also the answer with the point check's room.
std::optional<ExactAnswer> whole_number_answer(const SmallModel& m,
                                               const std::vector<std::pair<long, long>>& range);

}  // namespace core_test
