// The search both exported programs run on a small model before they take the solver's word: the
// model's linear programs solved by a simplex method in exact arithmetic, inside a branch and
// bound over the integer columns. No tolerance enters, so what it finds is the model's answer as
// its numbers state it: an optimum, a proof that no point exists, or a point beside a relaxation
// without a finite optimum. A budget of work keeps it from making any program slow; where that
// runs out, the program decides its answer from the solver's.
#include "velda/core/python_export.hpp"

namespace velda::core {

// Returns the exact search as Python source in one raw string, and both exported programs take it
// as it stands. Its functions call names the string does not define itself, among them `_columns`,
// `_rows`, `_min_cost`, `_broken`, `_seconds_left` and `_near`. The text therefore runs only
// inside a program that defines those names before any search function is called.
std::string python_exact_search_helpers() {
  // In the Python text, `_exact_decision` runs `_exact_answer` at most once per program.
  // `_exact_answer` first checks the model's size, then builds a Fraction model without the
  // columns set aside. It solves the relaxation and then branches, and any `_OutOfWork` turns into
  // None. Each pivot costs tableau rows × (columns + 1) × (1 + bits of divisor // 64). For
  // example, 12 rows, 20 entries per row and a 100-bit divisor cost 12 × 20 × 2 = 480 units out of
  // 5000000. Waiting branches are popped by their parent's bound, and among equal bounds the
  // newest comes first.
  return R"PY(
# A model of at most this many columns and as many rows is decided, where the budget allows, by
# the program's own search in exact arithmetic (`_exact_answer`).
_EXACT_SIZE = 30
# What that search may do before it gives up, some half a second of work: tableau entries worked
# out over every linear program it solves (an entry of more than 64 bits counting once for each
# 64), and branches solved.
_EXACT_WORK = 5000000
_EXACT_BRANCHES = 500
# The longest the solver may look for a point to start that search from, in seconds.
_HINT_SECONDS = 1.0


class _OutOfWork(Exception):
    """The exact search has used up its budget, or TIME_LIMIT has run out."""


def _spend(budget, entries):
    """Takes `entries` from what is left of budget["work"]; raises _OutOfWork once none is left
    or TIME_LIMIT has run out."""
    budget["work"] -= entries
    left = _seconds_left()
    if budget["work"] < 0 or (left is not None and left <= 0):
        raise _OutOfWork()


def _integer_row(values):
    """The row of Fractions times the least positive number that makes every entry whole, and
    divided by what they then share: the same equation in integers."""
    scale = math.lcm(*[v.denominator for v in values])
    whole = [v.numerator * (scale // v.denominator) for v in values]
    common = math.gcd(*whole)
    return [w // common for w in whole] if common > 1 else whole


def _standard_form(rows, lower, upper):
    """The rows and bounds as equations over columns from 0 up: each column shifted to its
    finite bound (x = lower + p, or x = upper - p), or split into two where it has none
    (x = p - q), its upper bound a row of its own where it has both; each one-sided row given a
    slack. Gives the shift of each column, the standard columns it takes with their signs, the
    number of standard columns, and the equations (coefficients {column: Fraction}, right-hand
    side, slack sign: 1 for `+ slack`, -1 for `- slack`, 0 for none)."""
    shift, parts, equations, width = [], [], [], 0
    for lo, hi in zip(lower, upper):
        if lo is not None:
            shift.append(lo)
            parts.append(((width, 1),))
            if hi is not None:
                equations.append(({width: Fraction(1)}, hi - lo, 1))
            width += 1
        elif hi is not None:
            shift.append(hi)
            parts.append(((width, -1),))
            width += 1
        else:
            shift.append(Fraction(0))
            parts.append(((width, 1), (width + 1, -1)))
            width += 2
    for terms, lo, hi in rows:
        coefficients, taken = {}, Fraction(0)
        for k, a in terms:
            taken += a * shift[k]
            for j, sign in parts[k]:
                coefficients[j] = coefficients.get(j, 0) + sign * a
        if lo is not None and lo == hi:
            equations.append((coefficients, lo - taken, 0))
            continue
        if hi is not None:
            equations.append((coefficients, hi - taken, 1))
        if lo is not None:
            equations.append((coefficients, lo - taken, -1))
    return shift, parts, width, equations


def _exact_lp(cost, rows, lower, upper, budget):
    """Solves the linear program exactly: minimize cost ({column: Fraction}) over rows (terms,
    lower bound, upper bound) and the column bounds lower and upper, every number a Fraction and
    a bound None where there is none. Gives "optimal" with its point (a Fraction for each
    column), or "infeasible" or "unbounded" with None.

    A two-phase simplex method on a tableau of integers: each pivot divides exactly by the one
    before it (the tableau is the determinant of the basis times its inverse times the rows), so
    the numbers grow no more than the rows' determinants do. Bland's rule chooses every pivot,
    which never cycles. Each pivot is paid for from `budget` (`_spend`)."""
    if any(lo is not None and hi is not None and lo > hi for lo, hi in zip(lower, upper)):
        return "infeasible", None
    shift, parts, width, equations = _standard_form(rows, lower, upper)
    m = len(equations)
    slacks = sum(1 for _, _, sign in equations if sign)
    # Each equation is turned so that its right-hand side is 0 or more, and a slack with sign -1
    # on a side of 0 is turned too; an equation whose slack then has sign 1 starts with the slack
    # in the basis, any other with a column of its own that phase one drives to 0.
    flips = [-1 if rhs < 0 or (rhs == 0 and sign < 0) else 1 for _, rhs, sign in equations]
    needing = [sign * flip != 1 for (_, _, sign), flip in zip(equations, flips)]
    first_artificial = width + slacks
    columns = first_artificial + sum(needing)
    tableau, basis = [], []
    slack, artificial = width, first_artificial
    for (coefficients, rhs, sign), flip, needs in zip(equations, flips, needing):
        row = [Fraction(0)] * (columns + 1)
        for j, a in coefficients.items():
            row[j] = flip * a
        row[-1] = flip * rhs
        if sign:
            row[slack] = Fraction(flip * sign)
            if not needs:
                basis.append(slack)
            slack += 1
        if needs:
            row[artificial] = Fraction(1)
            basis.append(artificial)
            artificial += 1
        tableau.append(_integer_row(row))
    phase_two = [Fraction(0)] * (columns + 1)
    for k, a in cost.items():
        for j, sign in parts[k]:
            phase_two[j] += sign * a
    phase_one = [Fraction(1) if j >= first_artificial else Fraction(0) for j in range(columns)]
    tableau.append(_integer_row(phase_two))
    tableau.append(_integer_row(phase_one + [Fraction(0)]))
    costs, feasibility = m, m + 1
    divisor = 1  # the tableau's values are its entries over this

    def pivot(r, c):
        nonlocal divisor
        # the entries are minors of the rows, of about the size of the last pivot
        _spend(budget, len(tableau) * (columns + 1) * (1 + abs(divisor).bit_length() // 64))
        p, row = tableau[r][c], tableau[r]
        for i, other in enumerate(tableau):
            if i == r:
                continue
            f = other[c]
            if f:
                tableau[i] = [(a * p - f * b) // divisor for a, b in zip(other, row)]
            else:
                tableau[i] = [a * p // divisor for a in other]
        divisor = p
        basis[r] = c

    def improve(objective, allowed):
        """Pivots until no allowed column improves the objective row: True at an optimum,
        False where a column improves it without limit."""
        while True:
            sign = 1 if divisor > 0 else -1
            reduced = tableau[objective]
            entering = next((j for j in range(allowed) if reduced[j] * sign < 0), None)
            if entering is None:
                return True
            leaving = None
            for i in range(m):
                a = tableau[i][entering]
                if a * sign <= 0:
                    continue
                if leaving is None:
                    leaving = i
                    continue
                here = tableau[i][-1] * tableau[leaving][entering]
                there = tableau[leaving][-1] * a
                if here < there or (here == there and basis[i] < basis[leaving]):
                    leaving = i
            if leaving is None:
                return False
            pivot(leaving, entering)

    # The slacks and artificial columns start as the basis, pivoted in as any other column.
    for r, c in enumerate(list(basis)):
        pivot(r, c)
    improve(feasibility, columns)
    if tableau[feasibility][-1] != 0:
        return "infeasible", None
    for r in range(m):
        if basis[r] >= first_artificial:
            # An artificial column left at 0 leaves the basis where its row has another column;
            # a row without one is a sum of the others, and no pivot changes it.
            c = next((j for j in range(first_artificial) if tableau[r][j]), None)
            if c is not None:
                pivot(r, c)
    if not improve(costs, first_artificial):
        return "unbounded", None
    value = [Fraction(0)] * columns
    for r, c in enumerate(basis):
        value[c] = Fraction(tableau[r][-1], divisor)
    return "optimal", [s + sum(sign * value[j] for j, sign in part)
                       for s, part in zip(shift, parts)]


def _exact_branches(cost, rows, lower, upper, integer, budget, first=None, start=None):
    """The point of least objective among those whose `integer` columns are whole, each branch's
    linear program solved by `_exact_lp`, the branch with the least bound first; None where no
    such point exists. `first` is the optimum of the linear program at lower and upper, where
    it is known; `start`, a point that holds exactly, where one is known: no branch that cannot
    beat it is solved. Every linear program must have a finite optimum or none; a branch solved
    is paid for from `budget`."""
    import heapq

    best, best_value, order = start, None, 0
    if start is not None:
        best_value = sum((a * start[k] for k, a in cost.items()), Fraction(0))
    waiting = [(-math.inf, 0, lower, upper)]  # (the bound the parent proved, order, bounds)
    while waiting:
        bound, _, low, high = heapq.heappop(waiting)
        if best is not None and bound >= best_value:
            continue
        if first is not None:
            status, x, first = "optimal", first, None
        else:
            budget["branches"] -= 1
            if budget["branches"] < 0:
                raise _OutOfWork()
            status, x = _exact_lp(cost, rows, low, high, budget)
        if status == "unbounded":
            raise _OutOfWork()  # not for this search to decide
        if status == "infeasible":
            continue
        value = sum((a * x[k] for k, a in cost.items()), Fraction(0))
        if best is not None and value >= best_value:
            continue
        apart = [(abs(x[k] - round(x[k])), -k) for k in integer if x[k].denominator != 1]
        if not apart:
            best, best_value = x, value
            continue
        k = -max(apart)[1]  # the column furthest from whole, the first among equals
        below, above = list(high), list(low)
        below[k], above[k] = Fraction(math.floor(x[k])), Fraction(math.ceil(x[k]))
        for side_low, side_high in ((low, below), (above, high)):
            order -= 1  # among equal bounds, the newest branch first
            heapq.heappush(waiting, (value, order, side_low, side_high))
    return best


def _set_aside():
    """The columns in no row whose value the objective alone settles, with that value: its best
    bound, or for a column without cost its lower bound, else its upper one, else 0 (an integer
    column's bounds at the whole values within them). A column whose best bound is infinite, or
    whose bounds leave it no value, is not set aside. {column: value}."""
    in_rows = {k for _, terms, _, _ in _rows for k, _ in terms}
    cost = _min_cost()
    aside = {}
    for k, (_, lo, hi, integer) in enumerate(_columns):
        if k in in_rows or math.isnan(lo) or math.isnan(hi):
            continue
        if integer:
            lo = lo if math.isinf(lo) else float(math.ceil(lo))
            hi = hi if math.isinf(hi) else float(math.floor(hi))
        c = cost.get(k, 0.0)
        v = lo if c > 0 else hi if c < 0 else lo if not math.isinf(lo) else hi if not math.isinf(
            hi) else 0.0
        if lo <= v <= hi and math.isfinite(v):
            aside[k] = v
    return aside


def _exact_model():
    """The model as written, in Fractions, without the columns set aside (`_set_aside`): the
    objective signed to be minimized, the rows (terms, lower bound, upper bound), each column's
    bounds, None where there is none, an integer column's at the whole values within them, and
    the integer columns; the columns are numbered in that model as `kept` lists them, the
    model's own column of each. None where a number is not finite, or a lower bound is infinite
    upwards or an upper one downwards: the solver's answer stands."""
    numbers = [a for _, terms, _, _ in _rows for _, a in terms] + [a for _, a in _cost_terms]
    ends = [(lo, hi) for _, _, lo, hi in _rows] + [(lo, hi) for _, lo, hi, _ in _columns]
    if (not all(math.isfinite(a) for a in numbers)
            or any(math.isnan(lo) or math.isnan(hi) or lo == math.inf or hi == -math.inf
                   for lo, hi in ends)):
        return None

    def exact(v):
        return None if math.isinf(v) else Fraction(v)

    aside = _set_aside()
    kept = [k for k in range(len(_columns)) if k not in aside]
    place = {k: j for j, k in enumerate(kept)}
    lower, upper, integers = [], [], []
    for j, k in enumerate(kept):
        _, lo, hi, integer = _columns[k]
        lo, hi = exact(lo), exact(hi)
        if integer:
            lo = lo if lo is None else Fraction(math.ceil(lo))
            hi = hi if hi is None else Fraction(math.floor(hi))
            integers.append(j)
        lower.append(lo)
        upper.append(hi)
    rows = [([(place[k], Fraction(a)) for k, a in terms], exact(lo), exact(hi))
            for _, terms, lo, hi in _rows]
    cost = {place[k]: Fraction(a) for k, a in _min_cost().items() if k in place}
    return cost, rows, lower, upper, integers, kept


def _exact_point(kept, x):
    """The point of the model from a point of the exact search's model (`_exact_model`): the
    columns set aside at their values (`_set_aside`)."""
    aside = _set_aside()
    point = [Fraction(aside.get(k, 0.0)) for k in range(len(_columns))]
    for j, k in enumerate(kept):
        point[k] = x[j]
    return point


def _exact_start(model, point):
    """The point in Fractions where it holds exactly in the model (`_exact_model`), with whole
    integers; else None."""
    if point is None:
        return None
    _, rows, lower, upper, _, kept = model
    try:
        x = [Fraction(point[k]) for k in kept]
    except (OverflowError, ValueError):
        return None
    for v, lo, hi, k in zip(x, lower, upper, kept):
        if (_columns[k][3] and v.denominator != 1) or (lo is not None and v < lo) or (
                hi is not None and v > hi):
            return None
    for terms, lo, hi in rows:
        total = sum((a * x[k] for k, a in terms), Fraction(0))
        if (lo is not None and total < lo) or (hi is not None and total > hi):
            return None
    return x


def _exact_sized():
    """Whether the model is one the exact search takes on (`_EXACT_SIZE`): the columns set aside
    (`_set_aside`) do not count."""
    if len(_rows) > _EXACT_SIZE or _unmet or _time_limit_fault() is not None:
        return False
    return 0 < len(_columns) - len(_set_aside()) <= _EXACT_SIZE


def _exact_answer(hint=None):
    """The model's answer, decided in exact arithmetic where the model is small (`_EXACT_SIZE`)
    and the budget allows: ("optimal", its point rounded to floats), ("infeasible", None) or
    ("unbounded", a point with whole integers that holds exactly); None where it is left
    undecided. A relaxation without a finite optimum is unbounded as soon as the model has one
    point: for rational numbers, its improving direction has a whole multiple. `hint`, the
    solver's point where there is one, starts the search where it holds exactly."""
    if not _exact_sized():
        return None
    model = _exact_model()
    if model is None:
        return None
    cost, rows, lower, upper, integers, kept = model
    start = _exact_start(model, hint)
    budget = {"work": _EXACT_WORK, "branches": _EXACT_BRANCHES}
    try:
        status, x = _exact_lp(cost, rows, lower, upper, budget)
        if status == "infeasible":
            return "infeasible", None
        if status == "unbounded":
            found = start or _exact_branches({}, rows, lower, upper, integers, budget)
            return ("infeasible", None) if found is None else ("unbounded",
                                                               _exact_point(kept, found))
        found = _exact_branches(cost, rows, lower, upper, integers, budget, x, start)
    except _OutOfWork:
        return None
    if found is None:
        return "infeasible", None
    try:
        point = [float(v) for v in _exact_point(kept, found)]
    except OverflowError:
        return None  # a value past what a float holds
    return ("optimal", point) if _broken(point) is None else None


_exact_tried = False  # whether the exact search has run (`_exact_decision`)
_exact_decided = None  # its answer, or None where it decided nothing


def _exact_decision(hint=None):
    """The exact search's answer (`_exact_answer`), searched for once a program."""
    global _exact_tried, _exact_decided
    if not _exact_tried:
        _exact_tried = True
        _exact_decided = _exact_answer(hint)
    return _exact_decided


def _in_doubt():
    """Whether the solver's word on the model, with its proof, may still miss what exact
    arithmetic finds: a row whose numbers (coefficients, and bounds other than 0) lie _BIG apart
    or more, as the solver is given the model (`_scale_columns`). Elsewhere the exact search
    runs only where the solver's answer is not an optimum."""
    return any(_spread([a for _, a in terms] + [lo, hi]) >= _BIG for _, terms, lo, hi in _rows)


def _exact_first(solve, status, values):
    """On a small model with integer columns, the answer the exact search settles before the
    program's own search does (`_settle`), as (status, point, note); None where it settles
    nothing, and the program's search goes on. The solver's point starts the exact search: the
    first answer's where it has one, else that of the solver's search on the model as it is
    given (solve(lower, upper)). An exact "infeasible" is left to the certificate, which weighs
    it against the program's own point. Only a model in doubt (`_in_doubt`) is searched here."""
    if _exact_tried or not _exact_sized() or not _in_doubt():
        return None
    if status == "relaxed" or (status in ("optimal", "feasible") and values is None):
        # only a start: a second at most, so a search the solver cannot end holds nothing up
        global _deadline
        saved = _deadline
        _deadline = time.monotonic() + _HINT_SECONDS
        if saved is not None:
            _deadline = min(saved, _deadline)
        try:
            answer = solve(list(_lower), list(_upper))
        finally:
            _deadline = saved
        values = answer[1]
    hint = None if values is None else _near(values, _lower, _upper)
    decided = _exact_decision(hint)
    if decided is None or decided[0] == "infeasible":
        return None
    word, found = decided
    return word, found, None

)PY";
}

}  // namespace velda::core
