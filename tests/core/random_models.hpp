#pragma once
// Small random mixed-integer models for differential tests: 2-6 integer columns, 1-4 continuous
// ones, 2-6 rows. Binaries, general integers with negative bounds, `int+` columns behind a cap
// row, free and boxed continuous columns; `<=`, `>=`, `==` and ranged rows; big numbers from 1e4
// to 1e18 beside ordinary ones; minimized and maximized.
//
// Each model comes twice: as RIR model text (its data file is empty) and as a `SmallModel` that
// exact_reference.hpp solves. Every number of the text reads back as the double the
// `SmallModel` holds, so both state the same model exactly.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace core_test {

constexpr double kNoBound = std::numeric_limits<double>::infinity();

struct SmallColumn {
  std::string name;
  bool integer = false;
  double lb = -kNoBound, ub = kNoBound;  // as declared; infinite for none
};

struct SmallTerm {
  int col = 0;
  double coef = 0;
};

// lb <= sum(terms) <= ub; an infinite bound is no bound, lb == ub an equality.
struct SmallRow {
  std::string name;
  std::vector<SmallTerm> terms;
  double lb = -kNoBound, ub = kNoBound;
};

struct SmallModel {
  std::vector<SmallColumn> cols;
  std::vector<SmallRow> rows;
  std::vector<double> obj;  // one per column
  bool maximize = false;
  // Costless continuous columns `pad[1..pad] in 0..1` that no row holds, declared after the
  // model's own: the answer cannot change, but the model passes every size limit that a solver
  // keeps for small models. They are not in `cols`; the exact reference has no need of them.
  int pad = 0;
  // Whether one row, which always holds, holds the padding columns (`padding: sum of them <=
  // pad`): a search that sets aside the columns no row holds cannot then leave them out.
  bool pad_in_row = false;
};

// Which models a seed draws: the mixed models below, or one of the families in practitioners'
// units of unit_families.hpp (`units` draws any of the three by the seed).
enum class Family { mixed, units, racks, knapsacks, covering };

// How a differential run draws its models: the family, the largest power of ten among the
// mixed models' big numbers (4 to 18), how many padding columns each model gets, and whether a
// row holds them.
struct DrawOptions {
  int max_exponent = 18;
  int pad = 0;
  bool pad_in_row = false;
  Family family = Family::mixed;
};

// A number as RIR reads it back exactly, in the fewest digits: 1e+16, 30000, 0.25.
std::string exact_number(double v);

// The RIR text of `m`: declarations, objective, and one named constraint per row, the
// constants on the right (`lo <= terms <= hi` for a ranged row).
std::string model_text(const SmallModel& m);

// The model of `seed`, the same on every machine. Every integer column has a finite range,
// declared or from a row over that column alone (`cap: k <= 7` behind `dvar int+ k`), so the
// exact reference can enumerate its values.
// `options` caps the big numbers, pads the model and names its family; the default draws what
// earlier runs drew.
SmallModel random_model(std::uint64_t seed, const DrawOptions& options = {});

// Reads the drawing options that lead a differential command's arguments (`--pad N`,
// `--pad-in-row N`, `--max-exponent E`, `--family mixed|units|racks|knapsacks|covering`), and
// moves `first` past them. An unknown family throws std::invalid_argument.
DrawOptions read_draw_options(int argc, char** argv, int& first);

}  // namespace core_test
