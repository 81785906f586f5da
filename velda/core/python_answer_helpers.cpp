// The helpers both exported programs use to make their solver's answer an answer of the model
// as written: row labels, the check of a point against every bound and row, and the search
// that settles integer columns at the whole values the programs print.
//
// A solver takes an integer column as whole within a tolerance, and a large coefficient turns
// that tolerance into a real amount: a plant built 1e-8 produces 10 units through
// `output <= 1e9 * build`. The programs print integers rounded, so where the rounded point breaks
// a row they solve the continuous columns again with the integer ones fixed at those values, and
// branch where that falls short of the solver's answer.
#include "velda/core/python_export.hpp"

namespace velda::core {

std::string python_answer_helpers() {
  return R"PY(
_constraint_count = 0


def _row_label(name):
    """The name a row is reported by: its own, or its number among the model's constraints,
    counting those that hold no variable too."""
    global _constraint_count
    _constraint_count += 1
    return name if name is not None else "unnamed constraint %d" % _constraint_count


def _limit_text(value, lo, hi):
    if lo == hi:
        return "%r where %r is required" % (value, lo)
    if value > hi:
        return "%r where at most %r is allowed" % (value, hi)
    return "%r where at least %r is required" % (value, lo)


def _broken(point):
    """What the point breaks of the model as written, or None. A bound may be missed by a
    millionth of the value; a row by a millionth of the largest of 1, its terms at the point
    and its finite bounds: what the row holds there, not the size of its coefficients."""
    for (label, lo, hi, _), v in zip(_columns, point):
        slack = 1e-6 * max(1.0, abs(v))
        if v < lo - slack or v > hi + slack:
            return "the bounds of %s: %s" % (label, _limit_text(v, lo, hi))
    for label, terms, lo, hi in _rows:
        parts = [a * point[k] for k, a in terms]
        value = math.fsum(parts)
        size = max([1.0] + [abs(p) for p in parts] + [abs(b) for b in (lo, hi) if not math.isinf(b)])
        if value < lo - 1e-6 * size or value > hi + 1e-6 * size:
            return "%s: %s" % (label, _limit_text(value, lo, hi))
    return None


def _whole(values):
    """The point as the program prints it: integer columns at whole numbers."""
    return [float(round(v)) if col[3] else float(v) for col, v in zip(_columns, values)]


def _objective_at(point):
    return math.fsum([a * point[k] for k, a in _cost_terms]) + _cost_constant


# Solves the search may add before it stops with the best point it has as "feasible".
_SEARCH_SOLVES = 200


def _gap(key):
    """How far apart two objective values may be and still count as one."""
    return 1e-9 * max(1.0, abs(key))


def _settle(solve, status, values):
    """The answer of the model as written from the solver's answer (status "optimal" or
    "feasible", and its point): the status and the point to print, or an error status and None.

    The integer columns are rounded to whole values. Where that point breaks the model as
    written or is worse than the solver's answer, the continuous columns are solved again with
    the integer ones fixed there, and that point is checked. Where it still falls short, the
    search branches on the integer column whose distance from whole moves its rows the most,
    each side with exact bounds. A proved optimum of a branch bounds every point in it (the
    solver's tolerance only widens what it searched), so the branch with the lowest bound is
    solved first, and one that cannot beat the best point is left.
    solve(lower, upper) solves with those column bounds and returns its status ("optimal" when
    proved, "feasible", "infeasible", or another word) and its point or None."""
    import heapq

    integer = [k for k, col in enumerate(_columns) if col[3]]
    if not integer:
        broken = _broken(_whole(values))
        if broken is not None:
            return "error: the solver's point breaks " + broken, None
        return status, _whole(values)
    sense = -1.0 if _sense == "maximize" else 1.0
    reach = [1.0] * len(_columns)
    for _, terms, _, _ in _rows:
        for k, a in terms:
            reach[k] = max(reach[k], abs(a))
    best, best_key = None, math.inf
    proved, first_broken, solves, pushed = True, None, 0, 0
    # (bound, order, lower, upper, status, point): among equal bounds the newest comes first.
    waiting = [(-math.inf, 0, [col[1] for col in _columns], [col[2] for col in _columns], status,
                values)]
    while waiting:
        bound, _, lower, upper, node_status, x = heapq.heappop(waiting)
        if best is not None and bound >= best_key - _gap(best_key):
            continue
        if node_status is None:
            if solves >= _SEARCH_SOLVES:
                proved = False
                break
            node_status, x = solve(lower, upper)
            solves += 1
        if x is None:
            proved = proved and node_status == "infeasible"
            continue
        node_key = sense * _objective_at(x)
        if node_status == "optimal" and node_key >= best_key - _gap(best_key):
            continue
        # The rounded point stands where it holds and is as good; else the continuous columns
        # are solved again with the integer ones fixed at their whole values.
        near = _whole(x)
        point, fixed_status = near, "optimal"
        if _broken(near) is not None or sense * _objective_at(near) > node_key + _gap(node_key):
            fixed_lower, fixed_upper = list(lower), list(upper)
            for k in integer:
                fixed_lower[k] = fixed_upper[k] = near[k]
            fixed_status, y = solve(fixed_lower, fixed_upper)
            solves += 1
            point = _whole(y) if y is not None else None
        broken = _broken(point if point is not None else near)
        if broken is not None:
            first_broken = first_broken or broken
            point = None
        if point is not None:
            key = sense * _objective_at(point)
            if key < best_key:
                best, best_key = point, key
        if node_status != "optimal" or fixed_status not in ("optimal", "infeasible"):
            proved = False
            continue
        off = [k for k in integer if lower[k] < x[k] < upper[k] and x[k] != near[k]]
        if point is not None and (not off or key <= node_key + _gap(node_key)):
            continue
        if not off:
            proved = False
            continue
        k = max(off, key=lambda j: abs(x[j] - near[j]) * reach[j])
        below, above = list(upper), list(lower)
        below[k], above[k] = math.floor(x[k]), math.ceil(x[k])
        sides = [(lower, below), (above, upper)]
        if near[k] > x[k]:
            sides.reverse()  # the side holding the whole value comes first
        for side_lower, side_upper in reversed(sides):
            pushed += 1
            heapq.heappush(waiting, (node_key, -pushed, side_lower, side_upper, None, None))
    if best is not None:
        return ("optimal" if proved else "feasible"), best
    if proved:
        return "infeasible", None
    if first_broken is not None:
        return "error: the solver's point breaks " + first_broken, None
    return "error", None

)PY";
}

}  // namespace velda::core
