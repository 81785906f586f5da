// The last step of both exported programs' solve: the status printed is the one its proof
// carries, checked by the program itself in exact fractions, whatever the solver called it. On a
// small model, the program's own search in exact arithmetic (python_exact_search.cpp) decides
// first; what follows is the proof of the solver's answer, where that search decides nothing.
//
// "optimal" needs a point that holds and a bound that meets it: for a model without integer
// columns, the bound of a dual solution of the model; with integer columns, the search's own
// (or, where the search could not prove one, that of the relaxation's dual solution).
// "unbounded" needs a point that holds and an improving ray that every row and bound allows.
// "infeasible" of a model without integer columns needs a constraint without variables that
// cannot hold, or a second solve, with no objective, that finds no point either. Where the proof
// fails, the answer is the one the program can give: "feasible" with its point, or an error that
// says what could not be confirmed.
#include "velda/core/python_export.hpp"

namespace velda::core {

// Returns the helpers as Python source in a raw string, so quotes and backslashes reach the
// program unchanged. `_certify` is the entry point: it takes the exact search's decision where one
// is made; otherwise `_certified` finds the proof for the solver's status. Bounds are summed as
// whole numbers, `_units` products shifted by `_ULP` to share a unit, and divided by 1 << 3 * _ULP
// only at the end, so no sum rounds. `_meets` decides in floats only where its error estimate
// cannot change the answer, and otherwise in fractions. `_rows_infeasible` retries once with rows
// scaled by powers of two, giving None where a coefficient would round.
std::string python_certificate_helpers() {
  return R"PY(
def _min_cost():
    """The objective signed to be minimized, as {column: coefficient}."""
    sign = -1.0 if _sense == "maximize" else 1.0
    cost = {}
    for k, a in _cost_terms:
        cost[k] = cost.get(k, 0.0) + sign * a
    return {k: a for k, a in cost.items() if a != 0.0}


def _model_rows():
    return [(terms, lo, hi) for _, terms, lo, hi in _rows]


def _model_bounds():
    return [col[1] for col in _columns], [col[2] for col in _columns]


def _dual_bound(cost, duals, point, rows=None, bounds=None, strict=False):
    """The least the objective, signed to be minimized, takes over the model's relaxation, as
    the row multipliers `duals` prove it, in exact fractions; None where they prove nothing.
    A multiplier on a row's side without a bound is taken as 0. A column's reduced cost that is
    within a billionth of the largest of 1 and the column's own terms (its cost, each multiplier
    times its coefficient) but faces a side without a bound is taken at the point's value (the
    bound then holds within the solver's tolerance); without a point, that proves nothing.
    `strict` leaves out the 1: a gain of 1.2e-12 a unit on a column whose terms are that small
    is a gain, however far the column goes. `rows` and `bounds` (lower, upper) are the model's
    unless given."""
    lower, upper = bounds if bounds is not None else _model_bounds()
    # Exact sums of products of floats, as whole numbers (`_units`): the reduced costs in units
    # of 2**-2148, the bound in units of 2**-3222.
    reduced = {k: _units(a) << _ULP for k, a in cost.items()}
    size = {k: abs(a) for k, a in cost.items()}
    total = 0
    for (terms, lo, hi), y in zip(rows if rows is not None else _model_rows(), duals):
        if y == 0.0 or (y > 0 and math.isinf(lo)) or (y < 0 and math.isinf(hi)):
            continue
        at = _units(y)
        total += (at * _units(lo if y > 0 else hi)) << _ULP
        for k, a in terms:
            reduced[k] = reduced.get(k, 0) - at * _units(a)
            size[k] = max(size.get(k, 0.0), abs(y * a))
    for k, d in reduced.items():
        if d == 0:
            continue
        end = lower[k] if d > 0 else upper[k]
        if math.isinf(end):
            room = 1e-9 * (size[k] if strict else max(1.0, size[k]))
            if point is None or abs(d) > _units(room) << _ULP:
                return None
            end = point[k]
        total += d * _units(end)
    return Fraction(total, 1 << 3 * _ULP)


def _meets(cost, point, bound):
    """Whether the point's objective, signed to be minimized, is within 1e-6 times the largest of
    1 and its terms' magnitudes of `bound`."""
    parts = [a * point[k] for k, a in cost.items()]
    room = 1e-6 * max([1.0] + [abs(p) for p in parts])
    # In floating point first, where the rounding of the products, of their sum, of the bound
    # and of the difference cannot decide; in exact fractions otherwise.
    try:
        value, near = math.fsum(parts), float(bound)
        gap = value - near
        error = _EPS * (2 * math.fsum(map(abs, parts)) + abs(value) + abs(near) + abs(gap))
        if gap + error <= room:
            return True
        if gap - error > room:
            return False
    except (OverflowError, ValueError):
        pass
    value = sum((Fraction(a) * Fraction(point[k]) for k, a in cost.items()), Fraction(0))
    return value - bound <= Fraction(room)


def _proved_bound(cost, point):
    """A bound of the relaxation that meets the point's objective, or None: from the dual
    solution of the relaxation, with no reduced cost taken for 0 beyond a billionth of its
    column's own terms (`_dual_bound`, strict): a gain of 2e-11 a unit is no rounding."""
    if not cost:
        return Fraction(0)
    lower, upper = _model_bounds()
    status, _, duals = _lp(cost, _model_rows(), lower, upper)
    if status != "optimal" or duals is None:
        return None
    quick = _quick_dual_bound(cost, duals, point)
    if quick is not None and _meets(cost, point, quick):
        return quick
    bound = _dual_bound(cost, duals, point, strict=True)
    return bound if bound is not None and _meets(cost, point, bound) else None


def _ray_allowed(ray, cost):
    """Whether the direction keeps every row and bound of the model as written however far the
    point goes, and improves the objective: every sum exact, a row's within 1e-9 of its terms."""
    lower, upper = _model_bounds()
    for k, r in enumerate(ray):
        if (r < 0 and not math.isinf(lower[k])) or (r > 0 and not math.isinf(upper[k])):
            return False
    for terms, lo, hi in _model_rows():
        parts = [Fraction(a) * Fraction(ray[k]) for k, a in terms]
        move, room = sum(parts, Fraction(0)), Fraction(1e-9) * sum(map(abs, parts))
        if (move < -room and not math.isinf(lo)) or (move > room and not math.isinf(hi)):
            return False
    return sum((Fraction(a) * Fraction(ray[k]) for k, a in cost.items()), Fraction(0)) < 0


def _improving_ray(cost):
    """A direction that `_ray_allowed`, found by the solver within -1..1, or None."""
    if not cost:
        return None
    lower, upper = _model_bounds()
    rows = []
    for terms, lo, hi in _model_rows():
        rows.append((terms, -math.inf if math.isinf(lo) else 0.0, math.inf if math.isinf(hi) else 0.0))
    low = [-1.0 if math.isinf(v) else 0.0 for v in lower]
    high = [1.0 if math.isinf(v) else 0.0 for v in upper]
    status, ray, _ = _lp(cost, rows, low, high)
    if status != "optimal" or ray is None:
        return None
    for candidate in (list(ray), [0.0 if abs(r) < 1e-9 else r for r in ray]):
        if _ray_allowed(candidate, cost):
            return candidate
    return None


def _better_with_integers_fixed(cost, point):
    """(A point that holds and is better than `point`, with the same integer values and the
    continuous columns solved again, or None; whether the point's objective is proved the least
    at its integer values, by the dual solution of that solve). A model unbounded there gives
    the point itself. The integer terms are summed into the rows' bounds in exact fractions
    (`_integers_summed`), so a big coefficient times a whole value leaves the solver nothing to
    round."""
    lower, upper = _model_bounds()
    for k, col in enumerate(_columns):
        if col[3]:
            lower[k] = upper[k] = point[k]
    rows = _integers_summed(point)
    status, x, duals = _lp(cost, rows, lower, upper)
    if status == "unbounded":
        return point, False
    if status != "optimal" or x is None:
        return None, False
    bound = None if duals is None else _dual_bound(cost, duals, x, rows, (lower, upper), True)
    proved = bound is not None and _meets(cost, point, bound)
    x = _whole(x)
    value = math.fsum([a * x[k] for k, a in cost.items()])
    if value >= math.fsum([a * point[k] for k, a in cost.items()]) - _gap(value) or _broken(
            x) is not None:
        return None, proved
    return x, False


_relaxation_point = None  # a point of the relaxation, where `_relaxation_infeasible` found one


def _relaxation_infeasible():
    """Whether the model's relaxation has no point, proved (`_rows_infeasible`)."""
    lower, upper = _model_bounds()
    return _rows_infeasible(_model_rows(), lower, upper)


def _rows_infeasible(rows, lower, upper):
    """Whether no point within lower and upper keeps the rows (terms, lo, hi), proved: a column's
    bounds cross, or the least total amount by which the rows are missed is more than 0, as the
    dual solution of that problem bounds it in exact fractions (within the solver's tolerance
    where a free column's reduced cost is within a rounding error of 0). None where the solver
    gives no dual solution; False otherwise, with a point of the rows kept in
    `_relaxation_point`."""
    if any(lo > hi for lo, hi in zip(lower, upper)):
        return True
    n = len(_columns)
    # each row gets two columns from 0 up, costing 1 a unit, that carry what it misses by
    cost = {n + j: 1.0 for j in range(2 * len(rows))}
    low, high = lower + [0.0] * (2 * len(rows)), upper + [math.inf] * (2 * len(rows))
    for scaled in (False, True):
        # Where the solver gives no answer on the rows as they are, each row is divided by the
        # power of two nearest its largest coefficient: the same rows, to the last digit, that
        # its own scaling may settle better. Any weight of what the rows miss proves as well.
        missed = []
        for i, (terms, lo, hi) in enumerate(rows):
            power = -math.frexp(max(abs(a) for _, a in terms))[1] if scaled and terms else 0
            missed.append(([(k, math.ldexp(a, power)) for k, a in terms] +
                           [(n + 2 * i, 1.0), (n + 2 * i + 1, -1.0)],
                           math.ldexp(lo, power), math.ldexp(hi, power)))
            if any(math.ldexp(b, -power) != a for (_, a), (_, b) in zip(terms, missed[-1][0])):
                return None  # a number the power of two would round
        status, x, duals = _lp(cost, missed, low, high)
        if status == "optimal" and duals is not None:
            break
    else:
        return None
    bound = _dual_bound(cost, duals, x, missed, (low, high))
    if bound is not None and bound > 0:
        return True
    global _relaxation_point
    _relaxation_point = x[:n]
    return False


def _point_without_cost(values, search):
    """A point that holds, from the program's search without an objective, or None."""
    global _cost_terms
    if search is None:
        return None
    saved, _cost_terms = _cost_terms, []
    try:
        _, found, _ = search(values)
    finally:
        _cost_terms = saved
    return found if found is not None and _broken(found) is None else None


def _no_solve(lower, upper):
    """A solve that gives nothing, for a search that is to use exact ones only."""
    return "error", None


def _holding_at_integers(point):
    """A point that holds with the point's integer values, the continuous columns solved for
    with those summed exactly into the rows, or None."""
    lower, upper = _model_bounds()
    for k, col in enumerate(_columns):
        if col[3]:
            lower[k] = upper[k] = point[k]
    _, x, _ = _lp({}, _integers_summed(point), lower, upper)
    if x is None:
        return None
    x = _whole([point[k] if col[3] else v for k, (col, v) in enumerate(zip(_columns, x))])
    return x if _broken(x) is None else None


def _without_proof(point, note):
    """A point that holds whose bound nothing proves: "feasible" with it."""
    return "feasible", point, note or _feasible_note(False, False)


def _certify(status, point, note, search=None):
    """The status to print, with its point and note: on a small model whose solver's answer is
    not an optimum, or is in doubt (`_in_doubt`), the word of the program's own search in exact
    arithmetic (`_exact_answer`); elsewhere, or where that search runs out of budget, the one the
    proof of the solver's answer carries (`_certified`). An
    exact "infeasible" gives way to a point that holds within the point check's tolerance, which
    the solver's answer, certified, prints as "optimal" or "feasible": the check counts such a
    point as one that holds."""
    exact = None
    if _exact_sized() and (status != "optimal" or _in_doubt()):
        exact = _exact_decision()
    if exact is None:
        return _certified(status, point, note, search)
    word, found = exact
    if word == "optimal":
        return word, found, None
    if word == "unbounded":
        return word, None, None
    answer = _certified(status, point, note, search)
    return answer if answer[0] in ("optimal", "feasible") else ("infeasible", None, None)


def _certified(status, point, note, search=None):
    """The status to print for the solve's answer, with its point and note: the one its proof
    carries (see the top of this step). search(values), where the program has one, is its
    search from the solver's point values for a point, run with no objective."""
    integer = any(col[3] for col in _columns)
    cost = _min_cost()
    if point is not None and status in ("optimal", "feasible", "unbounded"):
        broken = _broken(point)
        if broken is not None and status == "unbounded":
            point = (_holding_at_integers(point) or _dive(_no_solve, point, _lower, _upper)
                     or _point_without_cost(point, search))
            if point is None:
                if not _unmet and _relaxation_infeasible():
                    return "infeasible", None, None  # the solver's point was a rounding's
                return "infeasible or unbounded", None, None
            broken = None
        if broken is not None:
            if not _unmet and _relaxation_infeasible():
                return "infeasible", None, None  # no point to find: the relaxation has none
            return "error: the solver's point breaks " + broken, None, None
        if status == "optimal" and integer:
            # The search's own bound, on a model it can trust, once the continuous columns are
            # at their best for the point's integers.
            better, proved = _better_with_integers_fixed(cost, point)
            if better is None:
                # no better point at its integers: the search's bound stands where the
                # continuous columns are proved at their best there
                return (status, point, note) if proved else _without_proof(point, note)
            point, status = better, "feasible"
        if status != "unbounded" and _proved_bound(cost, point) is not None:
            return "optimal", point, None
        if _improving_ray(cost) is not None:
            return "unbounded", None, None
        return _without_proof(point, None if status == "unbounded" else note)
    if status == "infeasible" and not _unmet:
        proved = _relaxation_infeasible()
        if proved:
            return status, None, None
        if integer:
            # Where the relaxation has points, the program's search looks for a whole one from
            # there; where it finds none, the search's word on its branches stands.
            found = None
            if _relaxation_point is not None:
                found = _point_without_cost(_relaxation_point, search)
            if found is not None:
                return _certified("feasible", found, None)
            if proved is False:
                return status, None, None
            # The solver gave neither a proof nor a point of the relaxation: nothing confirms
            # its word.
        if not integer:
            lower, upper = _model_bounds()
            found, x, _ = _lp({}, _model_rows(), lower, upper)
            if x is not None and _broken(_whole(x)) is None:
                return _certified("feasible", _whole(x), None)
        return ("error: the solver called the model infeasible, which could not be confirmed: "
                "the numbers of its rows are past what the solver can settle"), None, None
    if status == "error" and point is None and not _unmet:
        # The solver ended in its own error: the relaxation proved without points is infeasible;
        # a point that holds, from the relaxation's, is certified as any other.
        if _relaxation_infeasible():
            return "infeasible", None, None
        found = None
        if _relaxation_point is not None:
            if integer:
                found = _point_without_cost(_relaxation_point, search)
            elif _broken(_whole(_relaxation_point)) is None:
                found = _whole(_relaxation_point)
        if found is not None:
            return _certified("feasible", found, None)
    return status, point, note

)PY";
}

}  // namespace velda::core
