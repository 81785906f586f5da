// The step of each exported program's solve that holds continuous columns in powers of two of
// their units before the solver sees the model: money counted in cents beside projects of a
// trillion cents reaches the solver as money in units of 2**36 cents, so its rows' numbers lie
// close and no integer column's coefficient is big beside them (`_big_in`).
//
// A power of two changes no digit of a float: a point holds in the scaled model exactly where
// it holds in the model as written, with the same objective, so the program solves, searches and
// proves on the scaled model and prints its point in the model's own units, checked again there.
// Columns are scaled only where the model has big coefficients and the scaling leaves every
// row's numbers less than a million apart; the solver's own scaling settles the rest.
#include "velda/core/python_export.hpp"

namespace velda::core {

std::string python_column_scaling_helpers() {
  return R"PY(
_scales = None  # the power of two each column is held in, while the model is scaled
# A continuous column that only fills the gaps of rows of whole amounts may take a unit this many
# powers of two past its bound, so that its coefficient nears theirs: its bound, 2**-14 of a
# unit, stays hundreds of times the solver's tolerance.
_GAP_ROOM = 14


def _spread(numbers):
    """How far apart the numbers other than 0 lie: the largest magnitude over the smallest."""
    sizes = [abs(a) for a in numbers if a != 0.0 and not math.isinf(a)]
    return max(sizes) / min(sizes) if sizes else 1.0


def _settled(rows, cost, before):
    """Whether every row's numbers (coefficients and bounds other than 0) lie less than _BIG
    apart, and the objective's no further apart than `before` or _BIG."""
    return all(_spread([a for _, a in terms] + [lo, hi]) < _BIG for _, terms, lo, hi in rows) and (
        _spread([a for _, a in cost]) <= max(_BIG, before))


def _column_scales():
    """The power of two to hold each column in, or None to leave the model as written: each
    continuous column brought, in every row it is in, no further than the row's largest integer
    coefficient or bound (the least such power over its rows, within 2**-60..2**60), where the
    model has big coefficients and that settles every row's numbers (`_settled`), changing no
    number but by its power of two. Moving a row's spread into another row would leave the
    solver's word on that one in doubt, unseen by `_trusted`. No column's bound other than 0
    comes below a half: the solver holds a bound to a tolerance of its own units, and `y >= 8`
    held as `y' >= 9.5e-7` would let it take y at 0. A column that only fills the gaps of rows
    of whole amounts (`_gap_fillers`) is the exception: its bound may come down to 2**-_GAP_ROOM
    of a half, where a whole step of the row's integer columns still dwarfs it."""
    if not any(_big_in(terms, lo, hi) for _, terms, lo, hi in _rows):
        return None
    powers = [None] * len(_columns)
    for _, terms, lo, hi in _rows:
        sizes = [abs(a) for k, a in terms if _columns[k][3] and a != 0.0]
        sizes += [abs(b) for b in (lo, hi) if b != 0.0 and not math.isinf(b)]
        if not sizes:
            continue
        top = math.frexp(max(sizes))[1]
        for k, a in terms:
            if not _columns[k][3] and a != 0.0:
                power = max(-60, min(60, top - math.frexp(a)[1]))
                powers[k] = power if powers[k] is None else min(powers[k], power)
    gaps = _gap_fillers()
    for k, (_, lo, hi, _) in enumerate(_columns):
        ends = [abs(b) for b in (lo, hi) if b != 0.0 and not math.isinf(b)]
        if powers[k] is not None and ends:
            room = _GAP_ROOM if k in gaps else 0
            powers[k] = min(powers[k], math.frexp(min(ends))[1] + room)
    scales = [p or 0 for p in powers]
    if not any(scales):
        return None
    # each row scaled only as far as the first row that stays unsettled
    cost = [(k, math.ldexp(a, scales[k])) for k, a in _cost_terms]
    if not _settled(_scaled_rows(scales), cost, _spread([a for _, a in _cost_terms])):
        return None
    rows, columns, cost = _scaled(scales)
    numbers = [a for _, terms, _, _ in rows for _, a in terms] + [a for _, a in cost]
    numbers += [b for _, lo, hi, _ in columns for b in (lo, hi) if not math.isinf(b)]
    exact = all(math.isfinite(a) and (a == 0.0 or abs(a) >= 2.2250738585072014e-308)
                for a in numbers)
    return scales if exact else None


def _whole_amounts(terms):
    """Whether a row holds integer columns, all bounded, and continuous ones that, all bounded,
    together move it by less than its least integer coefficient: its amounts are whole ones, and
    the continuous columns only fill the gaps between them (weights of a million beside s in
    0..1 within a capacity)."""
    least, reach = math.inf, 0.0
    for k, a in terms:
        _, lo, hi, integer = _columns[k]
        if integer:
            if math.isinf(lo) or math.isinf(hi):
                return False
            if a != 0.0:
                least = min(least, abs(a))
        elif a != 0.0:
            reach += abs(a) * (hi - lo)
    return not math.isinf(least) and reach < least


def _gap_fillers():
    """The continuous columns whose every row is one of whole amounts (`_whole_amounts`): their
    units follow those rows rather than their bounds."""
    fillers, others = set(), set()
    for _, terms, _, _ in _rows:
        continuous = [k for k, a in terms if not _columns[k][3] and a != 0.0]
        if continuous:
            (fillers if _whole_amounts(terms) else others).update(continuous)
    return fillers - others


def _scaled_rows(scales):
    """The rows with column k held in units of 2**scales[k], one at a time."""
    return ((label, [(k, math.ldexp(a, scales[k])) for k, a in terms], lo, hi)
            for label, terms, lo, hi in _rows)


def _scaled(scales):
    """The rows, columns and cost terms with column k held in units of 2**scales[k]."""
    rows = list(_scaled_rows(scales))
    columns = [(label, math.ldexp(lo, -s), math.ldexp(hi, -s), integer)
               for (label, lo, hi, integer), s in zip(_columns, scales)]
    cost = [(k, math.ldexp(a, scales[k])) for k, a in _cost_terms]
    return rows, columns, cost


def _scale_columns():
    """Holds the model's columns in the powers of two `_column_scales` gives, where it gives
    any; the model as written, (rows, columns, cost terms), to put back with `_unscaled`."""
    global _rows, _columns, _cost_terms, _scales
    written = _rows, _columns, _cost_terms
    scales = _column_scales()
    if scales is not None:
        _scales = scales
        _rows, _columns, _cost_terms = _scaled(scales)
    return written


def _unscaled(written, status, point, note):
    """The model as written put back, and the answer in its units: the point's columns out of
    their powers of two, checked again against the model as written."""
    global _rows, _columns, _cost_terms, _scales
    if _scales is None:
        return status, point, note
    scales, _scales = _scales, None
    _rows, _columns, _cost_terms = written
    if point is None:
        return status, point, note
    point = [math.ldexp(v, s) for v, s in zip(point, scales)]
    broken = _broken(point)
    if broken is not None:
        return "error: the solver's point breaks " + broken, None, None
    return status, point, note

)PY";
}

}  // namespace velda::core
