#pragma once
// Random models written the way planners write them: rows of integer variables alone whose
// coefficients are bytes, cents or nanoseconds (1e9 to 1e15), beside costs of a few hundred.
// A solver that hands such rows over in their own units, or derives cuts from them, loses points
// or proves bounds past the optimum; these families are there to catch it.
//
//   racks      data sets placed on racks (binaries), a capacity row in bytes per rack behind
//              its opening binary; minimise the cost of moves and open racks, or maximise
//              the value placed where each data set may stay out.
//   knapsacks  whole quantities 0..10 of items under 1-4 budget rows in cents; maximised.
//   covering   whole counts of shifts covering demands in nanoseconds; minimised.
//
// The models are `SmallModel`s as random_models.hpp draws them, with whole numbers only and no
// continuous column, and small enough that the exact reference decides each in milliseconds.
#include <cstdint>

#include "random_models.hpp"

namespace core_test {

// The model of `seed` in `family` (any family but `mixed`; `units` draws one of the three by
// the seed), the same on every machine, padded as `pad` and `pad_in_row` say.
SmallModel unit_model(std::uint64_t seed, Family family, int pad = 0, bool pad_in_row = false);

}  // namespace core_test
