// The SciPy program's checks in whole arrays, which a model of many rows takes: they may leave to
// the exact sums only what floating point cannot settle, and never pass what those sums fail.
// Random rows of practitioners' numbers (1e-9 to 1e15) take the place of the program's own, with
// bounds at, within and just past the room a row has, and multipliers whose reduced costs fall
// on both sides of the room a column without a bound is allowed.
#include <gtest/gtest.h>

#include <string>

#include "core_test_util.hpp"
#include "exported_program.hpp"

using core_test::TempDir;
using export_test::compile;
using export_test::kPython;

namespace {

// Run where the program's solve would start: the program's own functions, over rows it is given.
const char* kChecks = R"PY(
import random

rng = random.Random(20261217)


def draw():
    size = 10.0 ** rng.choice([-9, -3, 0, 0, 3, 9, 15])
    return rng.choice([1.0, -1.0]) * rng.uniform(0.5, 2.0) * size


def room(terms, point):
    return 1e-6 * max([1.0] + [abs(a * point[k]) for k, a in terms])


def each_way(check):
    """check() with the arrays, then with every row and column looked at one by one."""
    global _VECTOR_ROWS
    saved = _VECTOR_ROWS
    arrays = check()
    _VECTOR_ROWS = 10 ** 9
    try:
        return arrays, check()
    finally:
        _VECTOR_ROWS = saved


faults_found = quick_bounds = 0
for trial in range(80):
    n = rng.randint(4, 30)
    ends = [(0.0, math.inf), (-math.inf, math.inf), (-5.0, 5.0), (1e3, 1e9), (-math.inf, 0.0)]
    _columns = [("x%d" % k,) + rng.choice(ends) + (False,) for k in range(n)]
    point = []
    for _, lo, hi, _ in _columns:
        low, high = max(lo, -1e6), min(hi, 1e6)
        point.append(rng.choice([low, high, rng.uniform(low, high)]))
    if rng.random() < 0.3:
        k = rng.randrange(n)  # a column just past its bound
        point[k] = _columns[k][2] + 2e-6 * max(1.0, abs(point[k])) if not math.isinf(
            _columns[k][2]) else point[k]
    rows = []
    for i in range(rng.randint(_VECTOR_ROWS, _VECTOR_ROWS + 150)):
        terms = [(k, draw()) for k in rng.sample(range(n), rng.randint(1, min(4, n)))]
        value = math.fsum(a * point[k] for k, a in terms)
        off = rng.choice([0.0, 0.0, 0.3, 0.9, 1.1, 3.0, 1e6]) * room(terms, point)
        kind = rng.choice(["upper", "lower", "equal", "range"])
        if kind == "upper":
            rows.append(("r%d" % i, terms, -math.inf, value - off))
        elif kind == "lower":
            rows.append(("r%d" % i, terms, value + off, math.inf))
        elif kind == "equal":
            rows.append(("r%d" % i, terms, value + off, value + off))
        else:
            rows.append(("r%d" % i, terms, value - abs(draw()), value + off))
    _rows = rows
    arrays, one_by_one = each_way(lambda: list(_faults(point)))
    if arrays != one_by_one:
        print("FAULTS", trial, arrays[:3], one_by_one[:3])
    faults_found += bool(one_by_one)

    # multipliers, and costs whose reduced costs are 0, within the room, or past it
    duals = [rng.choice([0.0, 0.0, draw(), 1.0, -1.0]) for _ in _rows]
    reduced = {}
    for (_, terms, lo, hi), y in zip(_rows, duals):
        if y == 0.0 or (y > 0 and math.isinf(lo)) or (y < 0 and math.isinf(hi)):
            continue
        for k, a in terms:
            reduced[k] = reduced.get(k, 0.0) + y * a
    cost = {}
    for k in range(n):
        base = reduced.get(k, 0.0)
        step = rng.choice([0.0, 0.0, 1e-12, 3e-10, 2e-9, 1.0]) * max(1.0, abs(base))
        if base + step != 0.0:
            cost[k] = base + step * rng.choice([1.0, -1.0])
    exact = _dual_bound(cost, duals, point, strict=True)
    quick = _quick_dual_bound(cost, duals, point)
    if exact is None and quick is not None:
        print("BOUND", trial, "the arrays prove", quick, "where the exact sums prove nothing")
    if quick is not None and exact is not None and quick > exact:
        print("BOUND", trial, "the arrays prove", quick, "above the exact", exact)
    quick_bounds += quick is not None
print("faults found in", faults_found, "trials; bounds from the arrays in", quick_bounds)
)PY";

}  // namespace

TEST(ProgramVectorChecks, PassNothingTheExactSumsFail) {
  TempDir dir;
  std::string program = compile(
      "dvar float+ x; dvar float+ y; minimize x + y; subject to { c: x + y >= 1; }", {}, "scipy");
  const std::string solve = "\n_cost = _Lin.of(_objective)";
  const size_t at = program.find(solve);
  ASSERT_NE(at, std::string::npos);
  program = program.substr(0, at) + "\n" + kChecks;
  const core_test::ProgramRun run =
      core_test::run_program({kPython, dir.write("checks.py", program)});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("FAULTS"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("BOUND"), std::string::npos) << run.output;
  // both sides of every test were reached
  EXPECT_EQ(run.output.find("faults found in 0 "), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("bounds from the arrays in 0\n"), std::string::npos) << run.output;
}
