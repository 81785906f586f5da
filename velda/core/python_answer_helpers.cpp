// The helpers both exported programs use to make their solver's answer an answer of the model
// as written: row labels, the check of a point against every bound and row, the time limit, and
// the search that settles integer columns at the whole values the programs print.
//
// A solver takes an integer column as whole within a tolerance, and a large coefficient turns
// that tolerance into a real amount: a plant built 1e-8 produces 10 units through
// `output <= 1e9 * build`. The programs print integers rounded, so where the rounded point breaks
// a row they solve the continuous columns again with the integer ones fixed at those values, and
// branch where that falls short of the solver's answer.
#include "velda/core/python_export.hpp"

namespace velda::core {

// Returns the Python helper text as written, with nothing substituted, so every call yields the
// same string for the programs to embed as module code. Its _row_label numbers unnamed rows by a
// module-wide count, so each row must be labelled once, in model order. As an example of
// _row_unit, continuous coefficients 4 and 16 give a log2 mean of 3. An integer coefficient of 5
// caps the power at frexp's exponent 3 minus 1. The row is then divided by 4, and a whole step of
// that integer still moves it by 5/4.
std::string python_answer_helpers() {
  // The raw string ends only at )PY", so the Python inside may hold quotes and backslashes as
  // written but never that sequence. In _settle, waiting is a heap of tuples ordered by bound and
  // then by the negated push count, so among equal bounds the newest branch pops first. A branch
  // is dropped once its bound reaches the best key less _gap; for a best key of 1000 that gap is
  // 1e-6. Narrowing restarts the search at most 8 times, and branches the solver's search left
  // without a point are reopened at most _REOPENED times.
  return R"PY(
_constraint_count = 0


def _row_label(name):
    """The name a row is reported by: its own, or its number among the model's constraints,
    counting those that hold no variable too."""
    global _constraint_count
    _constraint_count += 1
    return name if name is not None else "unnamed constraint %d" % _constraint_count


# Both solvers take a bound of this magnitude or more as infinite.
_INFINITE = 1e20


# HiGHS drops matrix entries of this magnitude or less and refuses entries above the next.
_DROPPED = 1e-9
_LARGEST = 1e15


def _row_unit(terms, lo, hi):
    """What a row is divided by on its way to the solver, a power of two that brings its numbers
    near 1 (a row of sizes in bytes in units of about a petabyte): the one nearest the geometric
    mean of its continuous columns' coefficients, at most the one at or below its least integer
    coefficient, so a whole step of any integer column moves the row by 1 or more, far past the
    solver's tolerance of it. An integer column's coefficient beside continuous ones is a number
    the row carries as it is (M in `bake <= M * fire`), and dividing by it would put the others
    at the solver's drop level. The row's largest coefficient stays within _LARGEST and its
    bounds within a tenth of the solver's infinity; where those allow, its smallest coefficient
    stays above _DROPPED."""
    if all(a == 1.0 or a == -1.0 for _, a in terms) and all(
            abs(b) <= 0.1 * _INFINITE or math.isinf(b) for b in (lo, hi)):
        return 1.0  # the most common row of all, in its units already
    # (a column past the model's own is one a proof adds, continuous)
    whole = [abs(a) for k, a in terms if a != 0.0 and k < len(_columns) and _columns[k][3]]
    sizes = [abs(a) for k, a in terms if a != 0.0 and (k >= len(_columns) or not _columns[k][3])]
    if not sizes and not whole:
        return 1.0
    power = round(math.fsum(map(math.log2, sizes)) / len(sizes)) if sizes else math.inf
    if whole:
        power = min(power, math.frexp(min(whole))[1] - 1)
    every = sizes + whole
    power = min(power, math.floor(math.log2(min(every) / _DROPPED)) - 1)
    power = max(power, math.ceil(math.log2(max(every) / _LARGEST)))
    ends = [abs(b) for b in (lo, hi) if b != 0.0 and not math.isinf(b)]
    if ends:
        power = max(power, math.ceil(math.log2(max(ends) * 10.0 / _INFINITE)))
    return math.ldexp(1.0, power)


def _limit_text(value, lo, hi):
    if lo == hi:
        return "%r where %r is required" % (value, lo)
    if value > hi:
        return "%r where at most %r is allowed" % (value, hi)
    return "%r where at least %r is required" % (value, lo)


def _faults(point):
    """What the point breaks of the model as written, in order: ("column", k, text) for the
    bounds of column k, ("row", i, text) for row i. A column's bound holds when it is missed by
    no more than 1e-6 times the largest of 1 and that bound, 1 in the column's units as the model
    writes them while it is held in a power of two (`_scale_columns`). A row is summed exactly, its integer
    columns at whole values, and its bound holds when missed by no more than 1e-6 times the
    largest of 1 and the magnitudes of the row's continuous terms at the point: a big coefficient
    of an integer column adds nothing to that room, so `x <= 5 + 1e12 * (1 - y)` at y = 1 allows
    x no more than 5 and a millionth. The other bound of a ranged row never counts."""
    for k in _columns_in_doubt(point):
        (label, lo, hi, _), v = _columns[k], point[k]
        one = 1.0 if _scales is None else math.ldexp(1.0, -_scales[k])  # 1 as written
        if v < lo - 1e-6 * max(one, abs(lo)) or v > hi + 1e-6 * max(one, abs(hi)):
            yield "column", k, "the bounds of %s: %s" % (label, _limit_text(v, lo, hi))
    for i in _rows_in_doubt(point):
        label, terms, lo, hi = _rows[i]
        side = _row_side(terms, lo, hi, point)
        if side:
            value = math.fsum([a * point[k] for k, a in terms])
            yield "row", i, "%s: %s" % (label, _limit_text(value, lo, hi))


def _row_side(terms, lo, hi, point):
    """The bound of a row that the point misses by more than its room (see `_faults`): 1 for the
    upper, -1 for the lower, 0 for neither. The sum is taken in floating point first, with a
    bound on its error; only where that cannot decide is it taken in exact fractions."""
    parts = [a * point[k] for k, a in terms]
    value = math.fsum(parts)
    error = 2 * _EPS * (math.fsum(map(abs, parts)) + abs(value))
    room = None
    for side, bound in ((1, hi), (-1, lo)):
        if math.isinf(bound):
            continue
        over = side * (value - bound)
        if over <= -error - 2 * _EPS * abs(bound):
            continue  # within the bound, whatever the room
        if room is None:
            room = 1e-6 * max([1.0] + [abs(p) for (k, _), p in zip(terms, parts)
                                       if not _columns[k][3]])
        if over <= room - error - 2 * _EPS * abs(bound):
            continue
        if over > room + error + 2 * _EPS * abs(bound):
            return side
        exact = sum((Fraction(a) * Fraction(point[k]) for k, a in terms), Fraction(0))
        if side * (exact - Fraction(bound)) > Fraction(room):
            return side
    return 0


def _broken(point):
    """What the point breaks first, as the status names it, or None."""
    fault = next(_faults(point), None)
    return None if fault is None else fault[2]


def _whole(values):
    """The point as the program prints it: integer columns at whole numbers, each slack that left
    its row where the row holds."""
    return _settle_slacks([float(round(v)) if col[3] else float(v)
                           for col, v in zip(_columns, values)])


def _near(values, lower, upper):
    """The point with each integer column at the whole value nearest the solver's, within the
    bounds it was solved under (a solver may leave a column outside them by its tolerance), each
    slack that left its row where the row holds."""
    return _settle_slacks([float(min(max(round(v), lower[k]), upper[k])) if col[3] else float(v)
                           for k, (col, v) in enumerate(zip(_columns, values))])


def _integers_summed(point):
    """The model's rows with their integer terms at the point's values summed into their bounds
    in exact fractions, (terms, lower bound, upper bound); rows left without terms are left out."""
    rows = []
    for _, terms, lo, hi in _rows:
        left = [(k, a) for k, a in terms if not _columns[k][3]]
        if not left:
            continue
        taken = [a * point[k] for k, a in terms if _columns[k][3] and point[k] != 0.0]
        if all(abs(point[k]) == 1.0 for k, a in terms if _columns[k][3] and point[k] != 0.0):
            # every product a whole value times a coefficient of 1 is exact, and fsum rounds the
            # exact sum once, as the whole-number sum below does
            try:
                rows.append((left, lo if math.isinf(lo) else math.fsum([lo] + [-t for t in taken]),
                             hi if math.isinf(hi) else math.fsum([hi] + [-t for t in taken])))
                continue
            except OverflowError:
                pass
        # in units of 2**-2148 (`_units`)
        taken = sum(_units(a) * _units(point[k]) for k, a in terms if _columns[k][3])
        lo = lo if math.isinf(lo) else ((_units(lo) << _ULP) - taken) / _ONE
        hi = hi if math.isinf(hi) else ((_units(hi) << _ULP) - taken) / _ONE
        rows.append((left, lo, hi))
    return rows


def _folded(rows, lower, upper):
    """The rows of one term given to the solver as bounds of their column, which is cheaper to
    hand over and leaves it the same model: (the other rows' places, the columns' bounds with
    those rows in them, and for each column whose lower or upper bound a row set, that row and
    its coefficient: {column: (row, coefficient)} for the lower bounds and for the upper ones).
    A bound that a row's division rounds is moved out by one step, so no point of the row is
    lost; a row that would leave its column no value stays a row. A dual solution for the rows
    as written follows from the columns' reduced costs (`_unfolded_duals`)."""
    lower, upper = list(lower), list(upper)
    kept, at_lower, at_upper = [], {}, {}
    for i, (terms, lo, hi) in enumerate(rows):
        if len(terms) != 1 or terms[0][1] == 0.0:
            kept.append(i)
            continue
        k, a = terms[0]
        below, above = (lo, hi) if a > 0 else (hi, lo)  # the row's bounds that bound k below, above
        new_lo, new_hi = below / a, above / a
        if abs(a) != 1.0:
            if below != 0.0 and not math.isinf(new_lo):
                new_lo = math.nextafter(new_lo, -math.inf)
            if above != 0.0 and not math.isinf(new_hi):
                new_hi = math.nextafter(new_hi, math.inf)
        # a bound the solver would take as infinite stays a row's
        beyond = (0.1 * _INFINITE <= abs(new_lo) < math.inf
                  or 0.1 * _INFINITE <= abs(new_hi) < math.inf)
        if beyond or max(new_lo, lower[k]) > min(new_hi, upper[k]):
            kept.append(i)
            continue
        if new_lo > lower[k]:
            lower[k], at_lower[k] = new_lo, (i, a)
        if new_hi < upper[k]:
            upper[k], at_upper[k] = new_hi, (i, a)
    return kept, lower, upper, at_lower, at_upper


def _unfolded_duals(count, kept, duals, at_lower, at_upper, reduced):
    """A multiplier for each of `count` rows, from `duals` of the rows kept (`_folded`) and
    `reduced`(column, side), the change in the least objective for each unit the column's lower
    (side -1) or upper (side 1) bound moves, of a column whose bound a row set: that change
    divided by the row's coefficient is the row's."""
    out = [0.0] * count
    for i, y in zip(kept, duals):
        out[i] = y
    for side, owners in ((-1, at_lower), (1, at_upper)):
        for k, (i, a) in owners.items():
            out[i] += reduced(k, side) / a
    return out


def _fixed_solve(timed, point, lower, upper):
    """The status and point of the model solved with every integer column fixed at its value in
    point, the continuous columns within lower and upper. The integer terms are summed into the
    rows' bounds in exact fractions first, so a big coefficient times a whole value reaches the
    solver as the exact amount it takes from the row (`_lp`); where that gives no answer, the
    program's own solve does, with the integer columns' bounds fixed."""
    fixed_lower, fixed_upper = list(lower), list(upper)
    for k, col in enumerate(_columns):
        if col[3]:
            fixed_lower[k] = fixed_upper[k] = point[k]
    sign = -1.0 if _sense == "maximize" else 1.0
    cost = {}
    for k, a in _cost_terms:
        if not _columns[k][3]:
            cost[k] = cost.get(k, 0.0) + sign * a
    rows = _integers_summed(point)
    status, x, _ = _lp(cost, rows, fixed_lower, fixed_upper)
    if status == "unbounded":
        # a point without a bound on the objective: one that holds, with no proof
        status, x, _ = _lp({}, rows, fixed_lower, fixed_upper)
        status = "feasible" if x is not None else status
    if status in ("optimal", "infeasible", "feasible"):
        if x is not None:
            x = [point[k] if col[3] else v for k, (col, v) in enumerate(zip(_columns, x))]
        return status, x
    return timed(fixed_lower, fixed_upper)


def _relaxed_exactly(lower, upper):
    """The relaxation of the rows the solver is given (`_given`) within lower and upper, each
    column that those bounds fix summed into the rows' bounds in exact fractions first, so a big
    coefficient of a fixed integer reaches the solver as the exact amount it takes from its row.
    The status and point, as the programs' own relax gives them: "optimal" only where a dual
    solution's bound meets the point's objective (`_dual_bound`), else "unproved"."""
    fixed = [lo if lo == hi else None for lo, hi in zip(lower, upper)]
    at = [v if v is not None else 0.0 for v in fixed]
    rows = []
    for terms, lo, hi in _given:
        left = [(k, a) for k, a in terms if fixed[k] is None]
        if not left:
            if _row_side(terms, lo, hi, at):
                return "infeasible", None
            continue
        taken = sum((Fraction(a) * Fraction(fixed[k]) for k, a in terms if fixed[k] is not None),
                    Fraction(0))
        lo = lo if math.isinf(lo) else float(Fraction(lo) - taken)
        hi = hi if math.isinf(hi) else float(Fraction(hi) - taken)
        rows.append((left, lo, hi))
    sign = -1.0 if _sense == "maximize" else 1.0
    cost = {}
    for k, a in _cost_terms:
        if fixed[k] is None:
            cost[k] = cost.get(k, 0.0) + sign * a
    status, x, duals = _lp(cost, rows, lower, upper)
    if x is None:
        return status, None
    if status == "optimal":
        # the optimum bounds the branch only where a dual solution, given, proves it
        bound = None if duals is None else _dual_bound(cost, duals, x, rows, (lower, upper))
        if bound is None or not _meets(cost, x, bound):
            status = "unproved"
    return status, [v if v is not None else y for v, y in zip(fixed, x)]


def _objective_at(point):
    return math.fsum([a * point[k] for k, a in _cost_terms]) + _cost_constant


_deadline = None


def _time_limit_fault():
    """The status for a TIME_LIMIT the program cannot keep to, or None: it must be None or a
    number of seconds, 0 or more."""
    import numbers

    limit = TIME_LIMIT
    if limit is None or (isinstance(limit, numbers.Real) and not isinstance(limit, bool)
                         and limit >= 0):
        return None
    return "error: TIME_LIMIT must be None or a number of seconds, 0 or more, not %r" % (limit,)


def _start_clock():
    """Starts TIME_LIMIT's clock, before the first solve."""
    global _deadline
    no_limit = TIME_LIMIT is None or math.isinf(TIME_LIMIT)
    _deadline = None if no_limit else time.monotonic() + float(TIME_LIMIT)


def _seconds_left():
    """What is left of TIME_LIMIT, in seconds; None before the clock starts or without a limit."""
    return None if _deadline is None else max(0.0, _deadline - time.monotonic())


def _out_of_time():
    return "error: no point that holds was found within the time limit (TIME_LIMIT = %r s)" % (
        TIME_LIMIT,)


def _gap(key):
    """How far apart two objective values may be and still count as one."""
    return 1e-9 * max(1.0, abs(key))


def _feasible_note(cut, doubted):
    """What a "feasible" answer says beside its point: why no bound was proved, and what helps."""
    if cut:
        return ("the time limit ended the search: a point that holds was found, but no bound on "
                "the objective was proved (a larger TIME_LIMIT lets the search go on)")
    if doubted and _big:
        return ("a point that holds was found, but no bound on the objective was proved: %s is "
                "too big for the solver to tell whole values from near-whole ones, and nothing in "
                "the model brings it down (a smaller big number there, or a bound on the row's "
                "other variables, lets the solver prove the optimum)" % _big_text())
    return "a point that holds was found, but the solver proved no bound on the objective"


def _unconfirmed():
    """The status for an "infeasible" that neither the relaxation nor the search confirmed."""
    if not _big:
        return ("error: the solver called the model infeasible, which could not be confirmed: "
                "a relaxation of a branch gave no answer")
    return ("error: the solver called the model infeasible, which could not be confirmed: %s is "
            "too big for the solver to tell whole values from near-whole ones, and a relaxation "
            "of a branch gave no answer (a smaller big number there, or a bound on the row's "
            "other variables, lets it decide)" % _big_text())


# The most branches a search takes up again from their relaxation where the solver's own search
# found no point and no proof shows there is none (`_settle`).
_REOPENED = 16


def _settle(solve, relax, status, values):
    """The answer of the model as written from the solver's first answer, given the rows and
    bounds of `_tighten`: status "optimal" with its point, "feasible" when the solver stopped
    short of proof, "infeasible" (its point None), or "relaxed" with the optimum of the model's
    relaxation, which a program solves first where a big coefficient would keep the solver's
    claims from counting. Gives the status, the point to print (or None) and a note for a
    "feasible" one (or None).

    The solver's claims count only where no big coefficient of an integer column that a branch
    leaves free to take 0 reaches it (`_trusted`); beyond that, the branch is solved as its
    relaxation. A branch the solver calls infeasible is left only on a proof the program checks
    (`_out_of_reach`, `_rows_infeasible`); else it is searched from its relaxation's optimum
    (where the solver's search found no point, up to _REOPENED times a search), or stays open,
    and the answer unproved. Where the first answer does not count, or its point, rounded, breaks a
    row, a point that holds is looked for first: the rounded point, else `_dive`, else
    `_boxed_point`. Its objective then bounds every better point, the rows are strengthened
    within those bounds (`_tighten`), and the model is solved again; so again whenever the
    search finds a better point while a big coefficient still reaches the solver.
    The integer columns are rounded to whole values. Where the rounded point breaks the model as
    written or is worse than the solver's answer, the continuous columns are solved again with
    the integer ones fixed there, and that point is checked. Where it still falls short, the
    search branches, each side with exact bounds: on the integer column whose distance from
    whole moves its rows the most, or, where every integer is whole (or held outside its bounds
    by the solver's tolerance), on an integer column of the rows the point breaks, at its value.
    A proved optimum of a branch bounds every point in it, so the branch with the lowest bound is
    solved first, and one that cannot beat the best point is left. The search ends with a proof,
    or when TIME_LIMIT runs out, or once a point holds where a claim it leaned on did not count.
    solve(lower, upper) and relax(lower, upper), the same without integer columns, solve with
    those column bounds and return a status ("optimal" when proved; "feasible" or "stopped" when
    the time limit cut it, with a point or without; "infeasible"; or another word) and a point
    or None."""
    import heapq

    program_relax = relax

    def relax(lower, upper):
        answer = _relaxed_exactly(lower, upper)
        return answer if answer[0] in ("optimal", "infeasible", "unproved") else program_relax(
            lower, upper)

    integer = [k for k, col in enumerate(_columns) if col[3]]
    if not integer:
        if status == "infeasible":
            return "infeasible", None, None
        broken = _broken(_whole(values))
        if broken is not None:
            return "error: the solver's point breaks " + broken, None, None
        return status, _whole(values), None
    # On a small model the exact search decides first, from the solver's point.
    early = _exact_first(solve, status, values)
    if early is not None:
        return early
    sense = -1.0 if _sense == "maximize" else 1.0
    reach = [1.0] * len(_columns)
    for _, terms, _, _ in _rows:
        for k, a in terms:
            reach[k] = max(reach[k], abs(a))
    holding = None  # the rows holding each column, once a branch needs them
    best, best_key = None, math.inf
    proved, cut, first_broken, pushed = True, status == "feasible", None, 0
    doubted = False  # a claim that did not count was leaned on
    reopened = 0  # the branches searched again where the solver's search found no point
    root_lower, root_upper = list(_lower), list(_upper)
    trusted = _trusted(root_lower, root_upper)

    def timed(lower, upper, within=solve):
        nonlocal cut
        left = _seconds_left()
        answer = ("stopped", None) if left is not None and left <= 0 else within(lower, upper)
        cut = cut or answer[0] in ("feasible", "stopped")
        return answer

    if status == "infeasible":
        if trusted:
            return "infeasible", None, None
        relaxed, values = timed(root_lower, root_upper, relax)
        if relaxed == "infeasible":
            return "infeasible", None, None
        if relaxed == "stopped" or values is None:
            return (_out_of_time() if relaxed == "stopped" else "error"), None, None
    from_relaxation = status in ("infeasible", "relaxed")
    if from_relaxation:
        # The relaxation's optimum bounds the model as the solver's own answer would.
        status, trusted = "optimal", True
    start = _near(values, root_lower, root_upper)
    broken_start = any(kind == "row" for kind, _, _ in _faults(start))

    def narrow():
        """Narrows what the solver is given to the points as good as the best one, and solves the
        whole model within that: the search's new start, or the answer where that fails."""
        nonlocal root_lower, root_upper
        _tighten(best_key)
        fault = _hand_rows()
        if fault is not None:
            return fault, None, None
        root_lower, root_upper = list(_lower), list(_upper)
        # the relaxation where a big coefficient still keeps the solver's claims from counting
        within = solve if _trusted(root_lower, root_upper) else relax
        answer = timed(root_lower, root_upper, within)
        if answer[0] in ("optimal", "feasible"):
            return [(-math.inf, 0, root_lower, root_upper, answer[0], answer[1], True)]
        # Cut by the time, or the solver finds nothing where the point found lies.
        return "feasible", best, _feasible_note(answer[0] == "stopped", True)

    # (bound, order, lower, upper, status, point, whether the bound counts): among equal bounds
    # the newest comes first.
    waiting = [(-math.inf, 0, root_lower, root_upper, status, values, trusted)]
    narrowed = 0
    if from_relaxation or broken_start or not trusted:
        # The first answer proves nothing of the model as written. A point that holds is looked
        # for first, so that a search cut by the time has one; every better point lies within
        # the bounds its objective sets, and within them the big coefficients come down.
        if not broken_start and _broken(start) is None:
            best = start
        elif broken_start:
            best = _dive(timed, values, root_lower, root_upper)
            if best is None:
                best = _boxed_point(timed, values, root_lower, root_upper)
        if best is not None:
            best_key = sense * _objective_at(best)
            narrowed += 1
            waiting = narrow()
            if isinstance(waiting, tuple):
                return waiting

    while waiting:
        if doubted and best is not None:
            break
        bound, _, lower, upper, node_status, x, counts = heapq.heappop(waiting)
        if best is not None and bound >= best_key - _gap(best_key):
            doubted = doubted or not counts
            continue
        relaxed_here = False  # whether the branch's answer is its relaxation's
        start_bound = None  # the branch's bound where its point is not its relaxation's optimum
        if node_status is None:
            # Where a big coefficient would keep the solver's claims from counting, the branch is
            # solved as its relaxation, whose optimum bounds it all the same.
            counts = _trusted(lower, upper)
            relaxed_here = not counts
            node_status, x = timed(lower, upper, solve if counts else relax)
            counts = True
            if node_status == "stopped":
                break
            if node_status == "optimal" and waiting:
                node_key = sense * _objective_at(x)
                if node_key > waiting[0][0] + _gap(waiting[0][0]):
                    # Another branch may hold a better point: this one waits with its answer.
                    pushed += 1
                    heapq.heappush(waiting,
                                   (node_key, -pushed, lower, upper, node_status, x, counts))
                    continue
        if x is None:
            if node_status != "infeasible":
                proved = False
                continue
            # A branch the solver calls infeasible is left only on a proof the program checks:
            # a row its bounds cannot meet, or a dual proof that its relaxation has no point.
            # Else it goes on from the relaxation's optimum, which bounds it, or from a point of
            # the relaxation the solver called infeasible; where there is none, it stays
            # unsearched, and the answer unproved.
            if _out_of_reach(_given, lower, upper):
                continue
            if relaxed_here:
                relaxed = node_status
            else:
                relaxed, x = timed(lower, upper, relax)
            if relaxed == "stopped":
                break
            if relaxed == "infeasible":
                proof = _rows_infeasible(_given, lower, upper)
                if proof or proof is None or reopened >= _REOPENED:
                    proved = proved and bool(proof)
                    continue
                # The relaxation has a point after all: the branch is searched from there,
                # bounded as the branch it came from was.
                reopened += 1
                x, start_bound = list(_relaxation_point), bound
            elif relaxed != "optimal" or x is None:
                doubted = doubted or not counts
                proved = False
                continue
            elif counts:
                # the solver's search found no point where its relaxation has one: searched
                # again by the program, a few times a run, since a branch without a whole point
                # may hold points of its relaxation without end
                if reopened >= _REOPENED:
                    proved = False
                    continue
                reopened += 1
            node_status, counts = "optimal", True
        node_key = sense * _objective_at(x) if start_bound is None else start_bound
        if node_status == "optimal" and node_key >= best_key - _gap(best_key):
            doubted = doubted or not counts
            continue
        # The rounded point stands where it holds and is as good; else the continuous columns
        # are solved again with the integer ones fixed at their whole values.
        near = _near(x, lower, upper)
        point, fixed_status, fixed = near, "optimal", None
        if _broken(near) is not None or sense * _objective_at(near) > node_key + _gap(node_key):
            fixed_status, y = _fixed_solve(timed, near, lower, upper)
            point = fixed = _whole(y) if y is not None else None
        broken = _broken(point if point is not None else near)
        if broken is not None:
            first_broken = first_broken or broken
            point = None
        if point is not None:
            key = sense * _objective_at(point)
            if key < best_key:
                best, best_key = point, key
                if not _trusted(root_lower, root_upper) and narrowed < 8:
                    # A big coefficient still reaches the solver: within the new point's
                    # objective it may come down, and the search starts again there.
                    narrowed += 1
                    waiting = narrow()
                    if isinstance(waiting, tuple):
                        return waiting
                    doubted, proved = False, True
                    continue
        if node_status != "optimal" or fixed_status not in ("optimal", "infeasible"):
            proved = False
            continue
        if point is not None and key <= node_key + _gap(node_key):
            doubted = doubted or not counts
            continue
        off = [k for k in integer if lower[k] < x[k] < upper[k] and x[k] != near[k]]
        if off:
            k = max(off, key=lambda j: abs(x[j] - near[j]) * reach[j])
            below, above = list(upper), list(lower)
            below[k], above[k] = math.floor(x[k]), math.ceil(x[k])
            sides = [(lower, below), (above, upper)]
            if near[k] > x[k]:
                sides.reverse()  # the side holding the whole value comes first
        else:
            # Every integer is whole, yet no point of this branch holds at the solver's answer:
            # the branch is split around the value of an integer column of the rows broken.
            if holding is None:
                holding = [[] for _ in _columns]
                for i, (_, terms, _, _) in enumerate(_rows):
                    for j, _ in terms:
                        holding[j].append(i)
            k = _pivot(near, fixed, x, lower, upper, integer, holding, reach)
            if k is None:
                # Every integer is fixed: the branch has no point where a row of integers alone
                # breaks, or the rows, with the integers summed into them, are proved to have
                # none.
                fixed_lower, fixed_upper = list(lower), list(upper)
                for j in integer:
                    fixed_lower[j] = fixed_upper[j] = near[j]
                broken_alone = any(_row_side(terms, lo, hi, near) for _, terms, lo, hi in _rows
                                   if all(_columns[j][3] for j, _ in terms))
                if not broken_alone and not _rows_infeasible(_integers_summed(near), fixed_lower,
                                                             fixed_upper):
                    proved = False
                continue
            v = near[k]
            sides = []
            for side_lower, side_upper in ((v, v), (lower[k], v - 1), (v + 1, upper[k])):
                if side_lower <= side_upper:
                    sides.append((list(lower), list(upper)))
                    sides[-1][0][k], sides[-1][1][k] = side_lower, side_upper
        for side_lower, side_upper in reversed(sides):
            pushed += 1
            heapq.heappush(waiting,
                           (node_key, -pushed, side_lower, side_upper, None, None, counts))
    if best is not None and proved and not cut and not doubted:
        return "optimal", best, None
    if best is not None:
        return "feasible", best, _feasible_note(cut, doubted or not proved)
    if cut:
        return _out_of_time(), None, None
    if proved and not doubted:
        return "infeasible", None, None
    if proved:
        return _unconfirmed(), None, None
    if first_broken is not None:
        return "error: the solver's point breaks " + first_broken, None, None
    return "error", None, None


def _out_of_reach(rows, lower, upper):
    """Whether a row (terms, lo, hi) cannot be met within the columns' bounds lower and upper,
    as interval sums in floating point show with room for their rounding, or a column's bounds
    cross: a proof of no point there that costs no solve."""
    if any(lo > hi for lo, hi in zip(lower, upper)):
        return True
    for terms, lo, hi in rows:
        least, most = [], []
        for k, a in terms:
            ends = (a * lower[k], a * upper[k]) if a > 0 else (a * upper[k], a * lower[k])
            least.append(ends[0])
            most.append(ends[1])
        try:
            # each product is off by half a unit of its last place, the sum by as much again
            low, high = math.fsum(least), math.fsum(most)
            room = 4 * _EPS * math.fsum([abs(v) for v in least + most if not math.isinf(v)] +
                                        [abs(b) for b in (lo, hi) if not math.isinf(b)])
        except (OverflowError, ValueError):
            continue  # a sum past a float's range, or of infinities of both signs
        if (not math.isinf(hi) and low - room > hi) or (not math.isinf(lo) and high + room < lo):
            return True
    return False


def _dive(timed, x, lower, upper):
    """A point that holds, looked for from the solver's point x, or None. The integer columns
    start at their whole values nearest x; in each row that breaks, the integer column with the
    largest coefficient moves one whole step to the side that mends the row, within its bounds,
    and the continuous columns are solved with every integer fixed. A point that still breaks a
    row is mended the same way, a few times over."""
    whole = _near(x, lower, upper)
    for step in range(8):
        moved = set()
        for kind, i, _ in list(_faults(whole)):
            if kind != "row":
                continue
            _, terms, lo, hi = _rows[i]
            up = math.fsum([a * whole[k] for k, a in terms]) < lo
            chosen, size = None, 0.0
            for k, a in terms:
                move = 1.0 if (a > 0) == up else -1.0
                if (_columns[k][3] and k not in moved and abs(a) > size
                        and lower[k] <= whole[k] + move <= upper[k]):
                    chosen, size, by = k, abs(a), move
            if chosen is not None:
                whole[chosen] += by
                moved.add(chosen)
        if step > 0 and not moved:
            return None
        status, y = _fixed_solve(timed, whole, lower, upper)
        if y is None:
            return None
        point = _whole(y)
        if _broken(point) is None:
            return point
        whole = _near(y, lower, upper)
    return None


def _boxed_point(timed, x, lower, upper):
    """A point that holds, looked for where the solver's point x gives no hint, or None: the
    model solved with every continuous column within twice the largest magnitude among x and
    the rows' bounds, and the big coefficients brought down within that box; its point, with
    the integer columns rounded, or the continuous columns solved again with them fixed
    there. The solver is then given the model's rows as before."""
    sizes = [abs(v) for v in x]
    sizes += [abs(b) for _, _, lo, hi in _rows for b in (lo, hi) if not math.isinf(b)]
    _tighten(None, 2.0 * max([1.0] + [v for v in sizes if v < _USEFUL]))
    answer = (None, None) if _hand_rows() is not None else timed(list(_lower), list(_upper))
    _tighten()
    _hand_rows()
    if answer[1] is None:
        return None
    near = _near(answer[1], lower, upper)
    if _broken(near) is None:
        return near
    status, y = _fixed_solve(timed, near, lower, upper)
    point = _whole(y) if y is not None else None
    return point if point is not None and _broken(point) is None else None


def _pivot(near, fixed, x, lower, upper, integer, holding, reach):
    """The integer column to split a branch on where none is fractional: of the rows that the
    rounded point (or the point solved with the integers fixed) breaks, the free integer column
    with the largest coefficient there; else one the solver left outside the branch's bounds;
    else the free one that moves its rows the most. None when every integer is fixed."""
    free = [k for k in integer if lower[k] < upper[k]]
    if not free:
        return None
    weight = {}
    for point in (near, fixed):
        if point is None:
            continue
        for kind, index, _ in _faults(point):
            rows = holding[index] if kind == "column" else [index]
            for i in rows:
                for k, a in _rows[i][1]:
                    if _columns[k][3] and lower[k] < upper[k]:
                        weight[k] = max(weight.get(k, 0.0), abs(a))
    if weight:
        return max(weight, key=weight.get)
    moved = [k for k in free if x[k] != near[k]]
    return max(moved or free, key=lambda k: (abs(x[k] - near[k]), reach[k]))

)PY";
}

}  // namespace velda::core
