// The step of each exported program's solve that brings big coefficients of integer columns down
// before the solver sees them: the bounds the rows imply (and, once a point that holds is known,
// the bounds its objective implies for every point as good), and each one-sided row's
// coefficient of an integer column brought down to what the row's other columns can reach.
//
// A solver takes an integer column as whole within a tolerance, and a coefficient of 1e16 turns
// that tolerance into a real amount: the solver's claims about such a model are claims about a
// looser one. Brought down to what the row needs, the coefficient keeps every whole point of the
// model and lets the solver's tolerance stay a tolerance.
#include "velda/core/python_export.hpp"

namespace velda::core {

std::string python_strengthening_helpers() {
  // The raw literal runs to the first `)PY"`, so the Python keeps its quotes and backslashes as
  // written and must never contain that sequence itself. In the text, `_units(1.0)` shifts the
  // ratio 1/1 left by 1074, giving 2**1074. The product of two such values is 2**2148, which is
  // `_ONE`. This is why `_up_ratio(need, _ONE)` turns an exact sum back into the least float at or
  // above it.
  return R"PY(
from fractions import Fraction

# An integer column's coefficient this many times another number of its row, or more, is big: the
# solver's integrality tolerance times it outweighs the row's feasibility tolerance.
_BIG = 1e6
# A bound the rows imply beyond this magnitude is of no use to a coefficient and is left out.
_USEFUL = 1e15
_EPS = 2.220446049250313e-16

_lower = _upper = None  # the column bounds the solver has
_given = None  # the rows as the solver has them: (terms, lower bound, upper bound) for each row
_big = []  # (row, column, coefficient): the big coefficients of integer columns still in _given
_small = []  # (row, column): the integer columns whose whole steps a row of _given hides (`_small_in`)
# An integer column's coefficient this many times a row's largest number, or less, is small: a
# whole step of the column moves the row by less than the solver's feasibility tolerance of it.
_SMALL = 1e-7
_slack = None  # the slack of each row that has one (`_slacks`), once worked out


def _whole_bounds(k, lo, hi):
    """An integer column's bounds at whole values; a bound within a millionth of a whole value
    counts as that value."""
    if not _columns[k][3]:
        return lo, hi
    if not math.isinf(lo):
        lo = float(math.ceil(lo - 1e-6 * max(1.0, abs(lo))))
    if not math.isinf(hi):
        hi = float(math.floor(hi + 1e-6 * max(1.0, abs(hi))))
    return lo, hi


def _cutoff_row(cutoff):
    """The objective, signed to be minimized, at cutoff or below, as a row; None without cost."""
    sign = -1.0 if _sense == "maximize" else 1.0
    cost = {}
    for k, a in _cost_terms:
        cost[k] = cost.get(k, 0.0) + sign * a
    terms = [(k, a) for k, a in cost.items() if a != 0.0]
    if not terms:
        return None
    room = cutoff - sign * _cost_constant
    room += 1e-9 * max(1.0, abs(cutoff), abs(_cost_constant)) + 4 * _EPS * abs(room)
    return terms, -math.inf, room


# Every float is a whole multiple of 2**-1074: the exact sums of products of floats below are
# whole numbers of 2**-2148 (`_units`), added with no rounding and no fractions to reduce.
_ULP = 1074
_ONE = 1 << 2 * _ULP  # 1 in units of 2**-2148


def _units(x):
    """The float x as a whole number of 2**-1074."""
    m, d = x.as_integer_ratio()
    return m << (_ULP + 1 - d.bit_length())


def _up_ratio(num, den):
    """The least float at or above num / den, for whole numbers with den other than 0."""
    if den < 0:
        num, den = -num, -den
    f = num / den
    p, r = f.as_integer_ratio()
    return f if p * den >= num * r else math.nextafter(f, math.inf)


def _least_share(w, c, side, lower, upper):
    """The least that the term w * x[c] of side * row takes within the bounds, exactly, in units
    of 2**-2148; None where that is without limit."""
    w *= side
    v = lower[c] if w > 0 else upper[c]
    return None if math.isinf(v) else _units(w) * _units(v)


def _least_total(terms, side, lower, upper):
    """The sum of the least shares of side * row's terms (`_least_share`) that have a limit,
    exactly, in units of 2**-2148."""
    total = 0
    for c, w in terms:
        if w != 0.0:
            share = _least_share(w, c, side, lower, upper)
            if share is not None:
                total += share
    return total


def _implied_bounds(cutoff):
    """The column bounds every point of the model keeps, and with cutoff every point whose
    objective, signed to be minimized, is no more than cutoff: the model's own, narrowed through
    each row while that narrows them by more than a thousandth, within a budget of work. Each
    bound is looked for in floating point, loosened by more than the rounding of its sums, and
    one that narrows is then worked out in exact fractions and rounded outward, so no point is
    lost and the bound is no looser than its rounding."""
    rows = [(terms, lo, hi) for _, terms, lo, hi in _rows]
    if cutoff is not None:
        extra = _cutoff_row(cutoff)
        if extra is not None:
            rows.append(extra)
    lower, upper = [], []
    for k, (_, lo, hi, _) in enumerate(_columns):
        lo, hi = _whole_bounds(k, lo, hi)
        lower.append(lo)
        upper.append(hi)
    holding = [[] for _ in _columns]
    for i, (terms, _, _) in enumerate(rows):
        for k, _ in terms:
            holding[k].append(i)
    waiting = list(range(len(rows)))
    queued = set(waiting)
    work, budget = 0, 10 * sum(len(terms) for terms, _, _ in rows) + 1000
    while waiting and work < budget:
        i = waiting.pop()
        queued.discard(i)
        terms, lo, hi = rows[i]
        work += len(terms)
        for side, bound in ((1.0, hi), (-1.0, lo)):
            # side * row <= side * bound: each column's share at its least, summed
            if math.isinf(bound):
                continue
            least, unbounded, size = [], 0, abs(bound)
            for k, a in terms:
                a *= side
                v = lower[k] if a > 0 else upper[k]
                if a == 0.0:
                    least.append(0.0)
                elif math.isinf(v):
                    least.append(None)
                    unbounded += 1
                else:
                    least.append(a * v)
                    size += abs(a * v)
            if unbounded > 1:
                continue
            total = math.fsum(x for x in least if x is not None)
            # The exact sum of the least shares at the bounds as they narrow, worked out once a
            # bound moves and updated by each column that moves: a row is summed in fractions
            # at most once a pass, however many of its columns it narrows.
            exact_total = None
            for (k, a), own in zip(terms, least):
                if a == 0.0:
                    continue
                if own is None:
                    rest = total
                elif unbounded:
                    continue
                else:
                    rest = total - own
                a *= side
                room = side * bound - rest + 8 * _EPS * size
                limit = room / a
                limit += (1e-9 if a > 0 else -1e-9) * max(1.0, abs(limit))
                if abs(limit) > _USEFUL:
                    continue
                if a > 0:
                    new_lo, new_hi = _whole_bounds(k, lower[k], limit)
                    moved = new_hi < upper[k] - 1e-3 * max(1.0, abs(new_hi))
                else:
                    new_lo, new_hi = _whole_bounds(k, limit, upper[k])
                    moved = new_lo > lower[k] + 1e-3 * max(1.0, abs(new_lo))
                if not moved:
                    continue
                # the bound itself, with every other column at its least share, in fractions
                if exact_total is None:
                    exact_total = _least_total(terms, side, lower, upper)
                before = _least_share(a * side, k, side, lower, upper)
                rest = exact_total if before is None else exact_total - before
                # (side * bound - rest) / a, as a ratio of whole numbers
                room, by = (_units(side * bound) << _ULP) - rest, _units(a) << _ULP
                if a > 0:
                    upper[k] = _whole_bounds(k, lower[k], _up_ratio(room, by))[1]
                else:
                    lower[k] = _whole_bounds(k, -_up_ratio(-room, by), upper[k])[0]
                after = _least_share(a * side, k, side, lower, upper)
                exact_total = rest if after is None else rest + after
                for j in holding[k]:
                    if j != i and j not in queued:
                        queued.add(j)
                        waiting.append(j)
    if any(lo > hi for lo, hi in zip(lower, upper)):
        # The rows contradict each other within the tolerances: the solver is left to say so.
        return [_whole_bounds(k, col[1], col[2])[0] for k, col in enumerate(_columns)], [
            _whole_bounds(k, col[1], col[2])[1] for k, col in enumerate(_columns)]
    return lower, upper


def _up(q):
    """The least float at or above the fraction q."""
    f = float(q)
    return f if Fraction(f) >= q else math.nextafter(f, math.inf)


def _strengthened(terms, lo, hi, lower, upper):
    """The row as the solver gets it, (terms, lo, hi): in a one-sided row, each coefficient of an
    integer column that reaches past what the row's other columns can, within their bounds, is
    brought down to that (the largest first), the bound moved with it. What the others can reach
    and where the row is tightest are worked out in exact fractions, and the new coefficient and
    bound are rounded away from cutting anything: `x <= 5 + M * (1 - y)` with x at most 100
    becomes `x + 95 * y <= 100` whatever M is. For every point within the bounds, the row holds
    after exactly where it held before, so no whole point is lost."""
    if math.isinf(lo) == math.isinf(hi):
        return terms, lo, hi
    side = 1.0 if math.isinf(lo) else -1.0
    row = [(k, side * a) for k, a in terms]
    b = side * (hi if side > 0 else lo)
    order = sorted((j for j, (k, _) in enumerate(row) if _columns[k][3]),
                   key=lambda j: -abs(row[j][1]))
    if not order:
        row = [(k, side * a) for k, a in row if a != 0.0]
        return (row, -math.inf, b) if side > 0 else (row, -b, math.inf)
    # What the row's terms can reach within the bounds, kept as coefficients come down: in
    # floating point with a bound on its error, which settles most columns, and in exact
    # fractions, summed once where a column needs them.
    def most(w, c):
        v = upper[c] if w > 0 else lower[c]
        return 0.0 if w == 0.0 else None if math.isinf(v) else w * v

    shares = [most(w, c) for c, w in row]
    if any(x is None for x in shares):
        order = []  # the others reach without limit, whichever column is left out
    shares = [0.0 if x is None else x for x in shares]
    reach_float = math.fsum(shares)
    error = 4 * _EPS * (math.fsum(map(abs, shares)) + abs(b))
    reach_exact = None
    for j in order:
        k, a = row[j]
        at = lower[k] if a < 0 else upper[k]  # where the row is tightest for this column
        if a == 0.0:
            continue
        others = reach_float - shares[j]
        need_float = others - (b - a * at)
        if need_float - error - 4 * _EPS * (abs(a * at) + abs(others)) >= 0.5 * abs(a):
            continue  # the coefficient is not past what the others reach
        # in units of 2**-2148 (`_units`)
        if reach_exact is None:
            reach_exact = sum(_units(w) * _units(upper[c] if w > 0 else lower[c])
                              for c, w in row if w != 0.0)
        own = _units(a) * _units(at)
        reach = reach_exact - own
        tight = (_units(b) << _ULP) - own  # the others' bound with this one at `at`
        need = reach - tight
        if need <= 0:
            new = 0.0  # the row holds whatever this column's value: it leaves the row
        else:
            # no coefficient the solver would take for 0
            new = max(_up_ratio(need, _ONE),
                      1e-6 * max(1.0, abs(reach / _ONE), abs(tight / _ONE)))
            if new >= 0.5 * abs(a):
                continue
            if a < 0:
                new = -new
        b = _up_ratio(tight + _units(new) * _units(at), _ONE)
        row[j] = (k, new)
        reach_exact = reach + _units(new) * _units(at)
        shares[j] = new * at
        reach_float = others + shares[j]
        error += 4 * _EPS * (abs(reach_float) + abs(b) + abs(shares[j]))
    row = [(k, side * a) for k, a in row if a != 0.0]
    return (row, -math.inf, b) if side > 0 else (row, -b, math.inf)


def _slacks():
    """The columns that serve their one row as a slack: continuous, without cost, in no other
    row. {row: (column, coefficient)}, one for each row that has any."""
    cost = {}
    for k, a in _cost_terms:
        cost[k] = cost.get(k, 0.0) + a
    seen = {}
    for i, (_, terms, _, _) in enumerate(_rows):
        for k, a in terms:
            seen[k] = None if k in seen else (i, a)
    found = {}
    for k, place in seen.items():
        if place is not None and not _columns[k][3] and cost.get(k, 0.0) == 0.0:
            found.setdefault(place[0], (k, place[1]))
    return found


def _absorbed(i, terms, lo, hi):
    """Row i without a slack of its own (`_slacks`), as (terms, lo, hi), where that leaves it
    one-sided: `draw + spare == M * drilled` with spare from 0 up is `draw - M * drilled <= 0`.
    The row as it stands otherwise."""
    if _slack is None or i not in _slack:
        return terms, lo, hi
    k, a = _slack[i]
    _, low, high, _ = _columns[k]
    ends = [a * low if not math.isinf(low) else -a * math.inf,
            a * high if not math.isinf(high) else a * math.inf]
    least, most = min(ends), max(ends)
    if not (math.isinf(least) or math.isinf(most)):
        return terms, lo, hi
    new_lo = -math.inf if math.isinf(most) or math.isinf(lo) else -_up(
        Fraction(most) - Fraction(lo))
    new_hi = math.inf if math.isinf(least) or math.isinf(hi) else _up(
        Fraction(hi) - Fraction(least))
    if math.isinf(new_lo) and math.isinf(new_hi):
        return [], new_lo, new_hi  # the slack meets the row whatever the rest
    return [(c, w) for c, w in terms if c != k], new_lo, new_hi


def _settle_slacks(point):
    """The point with each slack column that left its row (`_absorbed`) at a value that makes
    the row hold: the solver's, moved as little as that needs within the column's bounds."""
    if not _slack:
        return point
    point = list(point)
    for i, (k, a) in _slack.items():
        _, terms, lo, hi = _rows[i]
        if _absorbed(i, terms, lo, hi)[0] is terms:
            continue
        rest = math.fsum([w * point[c] for c, w in terms if c != k])
        ends = sorted(((lo - rest) / a, (hi - rest) / a))
        _, low, high, _ = _columns[k]
        value = min(max(point[k], ends[0], low), ends[1], high)
        point[k] = value
    return point


def _big_in(terms, lo, hi):
    """The big coefficients of integer columns in a row: (column, coefficient), each _BIG times
    the smallest magnitude among the row's other coefficients and its nonzero bounds, or more.
    Against those, the solver's tolerance for taking the column as whole is a real amount."""
    if not any(_columns[k][3] for k, _ in terms):
        return []
    least_bound = min([abs(b) for b in (lo, hi) if b != 0.0 and not math.isinf(b)],
                      default=math.inf)
    # the least coefficient's magnitude, where it is, and the least of the others
    first, second, at = math.inf, math.inf, -1
    for j, (_, a) in enumerate(terms):
        if abs(a) < first:
            first, second, at = abs(a), first, j
        elif abs(a) < second:
            second = abs(a)
    big = []
    for j, (k, a) in enumerate(terms):
        if not _columns[k][3]:
            continue
        least = min(least_bound, second if j == at else first)
        if not math.isinf(least) and abs(a) >= _BIG * least:
            big.append((k, a))
    return big


def _small_in(terms, lo, hi):
    """The integer columns of a row whose coefficients are _SMALL times the row's largest number
    (coefficient or bound other than 0) or less: the solver, holding the row to a tolerance of
    that size, cannot tell one whole value of such a column from the next."""
    if not any(_columns[k][3] for k, _ in terms):
        return []
    sizes = [abs(a) for _, a in terms] + [abs(b) for b in (lo, hi) if not math.isinf(b)]
    largest = max(sizes, default=0.0)
    return [k for k, a in terms if _columns[k][3] and a != 0.0 and abs(a) <= _SMALL * largest]


def _tighten(cutoff=None, box=None):
    """Works out what the solver is given (`_lower`, `_upper`, `_given`, `_big`): each row
    strengthened within the bounds the rows imply, and those bounds on the columns of every row
    strengthened, which the strengthening stands on; the model's own bounds elsewhere. With
    cutoff, the bounds hold for every point as good as cutoff (the objective, signed to be
    minimized, of a point that holds). With box, every continuous column is also held within
    -box..box, which keeps no promise: it serves a search for a point, which is checked."""
    global _lower, _upper, _given, _big, _small, _slack
    if _slack is None:
        _slack = _slacks()
    rows = [_absorbed(i, terms, lo, hi) for i, (_, terms, lo, hi) in enumerate(_rows)]
    if not any(_columns[k][3] for terms, lo, hi in rows if math.isinf(lo) != math.isinf(hi)
               for k, _ in terms):
        # No row can be strengthened: the model reaches the solver as written.
        whole = [_whole_bounds(k, lo, hi) if integer else (lo, hi)
                 for k, (_, lo, hi, integer) in enumerate(_columns)]
        _lower, _upper = [lo for lo, _ in whole], [hi for _, hi in whole]
        _given = [(terms, lo, hi) for _, terms, lo, hi in _rows]
        _big, _small = [], []
        if any(col[3] for col in _columns):
            _big = [(i, k, a) for i, row in enumerate(_given) for k, a in _big_in(*row)]
            _small = [(i, k) for i, row in enumerate(_given) for k in _small_in(*row)]
        return
    implied_lower, implied_upper = _implied_bounds(cutoff)
    if box is not None:
        for k, col in enumerate(_columns):
            if not col[3]:
                implied_lower[k] = max(implied_lower[k], min(-box, implied_upper[k]))
                implied_upper[k] = min(implied_upper[k], max(box, implied_lower[k]))
    lower, upper = [], []
    for k, (_, lo, hi, _) in enumerate(_columns):
        lo, hi = _whole_bounds(k, lo, hi)
        lower.append(lo)
        upper.append(hi)
    given, big = [], []
    for i, (terms, lo, hi) in enumerate(rows):
        row = _strengthened(terms, lo, hi, implied_lower, implied_upper)
        if row != (terms, lo, hi):
            for k, _ in terms:
                lower[k], upper[k] = implied_lower[k], implied_upper[k]
        given.append(row)
        big.extend((i, k, a) for k, a in _big_in(*row))
    _lower, _upper, _given, _big = lower, upper, given, big
    _small = [(i, k) for i, row in enumerate(given) for k in _small_in(*row)]


def _trusted(lower, upper):
    """Whether a claim of the solver's within these bounds holds for the model: no big
    coefficient reaches it of an integer column that is free there to take 0 (near a whole
    value other than 0, the solver's integrality tolerance moves such a term by less than its
    own feasibility tolerance of the term does), and no small one (`_small_in`) of an integer
    column free to take more than one value."""
    return not any(lower[k] < upper[k] and lower[k] <= 0.0 <= upper[k] for _, k, _ in _big) and (
        not any(lower[k] < upper[k] for _, k in _small))


def _big_text():
    """The largest big coefficient still reaching the solver, as a remedy names it."""
    i, k, a = max(_big, key=lambda item: abs(item[2]))
    return "the coefficient %r of %s in %s" % (abs(a), _columns[k][0], _rows[i][0])

)PY";
}

}  // namespace velda::core
