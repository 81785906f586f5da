// The SciPy program's checks of a large model in whole arrays: the point check (`_faults`) and the
// dual bound of an optimum (`_proved_bound`) look one by one, in exact arithmetic, only at what
// floating point with a bound on its error cannot settle. On a model of tens of thousands of rows
// the loops over every row in Python were most of the program's time beside HiGHS's.
//
// Every test here is one-sided: a row or column it passes is one the exact check passes too, and
// the bound it gives is never above the one the exact sums give; whatever it cannot settle goes to
// the exact check as before. Below _VECTOR_ROWS rows the arrays cost more than they save.
#include "velda/core/python_export.hpp"

namespace velda::core {

// Returns the Python text below unchanged as a raw string, to be joined with the rest of the
// exported program; nothing in it runs here. The text has no imports or model state of its own, so
// _rows, _columns, _scales, _EPS, np, coo_matrix, math and Fraction must already be bound wherever
// it is executed. _rows_in_doubt and _quick_dual_bound fall back to doing no vector work (a full
// range of rows, or None) in several cases: below _VECTOR_ROWS rows, when a point or multiplier
// list has the wrong length or a non-finite entry, or when the cached matrix is not exactly as
// wide as the model's columns. The exact checks then see everything.
std::string python_vector_checks() {
  // The PY delimiter lets the Python contain a closing parenthesis followed by a quote without
  // ending the literal. _arrays_of_rows keys its cached tuple on the identity of _rows (entry 0)
  // and on its length (entry 6), and returns only entries 1 to 5. _sum_error grows linearly in the
  // count: for 3 products whose magnitudes sum to 1, it gives 2*5*_EPS plus 5*2**-1070. In
  // _rows_in_doubt a row is cleared only when the distance past each finite bound, plus every
  // error allowance, stays within 5e-7. _quick_dual_bound adds its parts with math.fsum and
  // subtracts the inflated error as a Fraction, so the returned bound lies below the
  // floating-point total by that whole allowance.
  return R"PY(
_VECTOR_ROWS = 256
_row_arrays = None  # (the rows they were made of, coefficients, magnitudes, lower, upper, terms)


def _arrays_of_rows():
    """The model's rows as sparse matrices (coefficients, and their magnitudes) with their bounds
    and numbers of terms, made once for each list of rows `_rows` holds."""
    global _row_arrays
    if _row_arrays is None or _row_arrays[0] is not _rows or _row_arrays[6] != len(_rows):
        rows, cols, vals = [], [], []
        for i, (_, terms, _, _) in enumerate(_rows):
            for k, a in terms:
                rows.append(i)
                cols.append(k)
                vals.append(a)
        # (a column past the model's own is one a proof adds)
        shape = (len(_rows), max(len(_columns), max(cols, default=-1) + 1))
        matrix = coo_matrix((vals, (rows, cols)), shape=shape).tocsr()
        matrix.sum_duplicates()
        matrix.eliminate_zeros()
        lower = np.array([lo for _, _, lo, _ in _rows], dtype=float)
        upper = np.array([hi for _, _, _, hi in _rows], dtype=float)
        counts = np.diff(matrix.indptr).astype(float)
        _row_arrays = (_rows, matrix, abs(matrix), lower, upper, counts, len(_rows))
    return _row_arrays[1:6]


def _sum_error(count, magnitudes):
    """A bound on the rounding of a sum of `count` products whose magnitudes sum to
    `magnitudes` (each product, each addition, and what underflow loses), with room to spare."""
    return 2 * (count + 2) * _EPS * magnitudes + (count + 2) * 2.0 ** -1070


def _columns_in_doubt(point):
    """The columns whose bounds `_faults` checks one by one: those the point may miss by more
    than their room, worked out with the same floating-point sums in whole arrays."""
    n = min(len(_columns), len(point))
    if len(_rows) < _VECTOR_ROWS:
        return range(n)
    x = np.asarray(point[:n], dtype=float)
    lo = np.array([col[1] for col in _columns[:n]], dtype=float)
    hi = np.array([col[2] for col in _columns[:n]], dtype=float)
    one = np.ones(n) if _scales is None else np.ldexp(1.0, -np.asarray(_scales[:n]))
    with np.errstate(invalid="ignore", over="ignore"):
        out = (x < lo - 1e-6 * np.maximum(one, np.abs(lo))) | (
            x > hi + 1e-6 * np.maximum(one, np.abs(hi)))
    return np.flatnonzero(out | np.isnan(x)).tolist()


def _rows_in_doubt(point):
    """The rows `_faults` checks one by one: all but those whose sum at the point, whatever its
    rounding, misses neither bound by more than the least room a row has."""
    if len(_rows) < _VECTOR_ROWS:
        return range(len(_rows))
    x = np.asarray(point, dtype=float)
    if x.shape != (len(_columns),) or not np.all(np.isfinite(x)):
        return range(len(_rows))
    matrix, magnitude, lower, upper, counts = _arrays_of_rows()
    if matrix.shape[1] != len(x):
        return range(len(_rows))
    with np.errstate(invalid="ignore", over="ignore"):
        value = matrix @ x
        error = _sum_error(counts, magnitude @ np.abs(x)) + 2 * _EPS * np.abs(value)
        # a row's room is a millionth or more (`_row_side`); half of that holds whatever the
        # rounding of these sums
        near = error + 4 * _EPS * np.abs(value)
        below = np.isinf(upper) | ((value - upper) + near + 4 * _EPS * np.abs(upper) <= 5e-7)
        above = np.isinf(lower) | ((lower - value) + near + 4 * _EPS * np.abs(lower) <= 5e-7)
        clear = below & above & np.isfinite(value) & np.isfinite(error)
    return np.flatnonzero(~clear).tolist()


def _quick_dual_bound(cost, duals, point):
    """A bound no greater than the one `_dual_bound` (strict) proves from the multipliers
    `duals` of the model's rows and bounds, found in floating point with a bound on its error;
    None where that cannot settle what the exact sums would (a reduced cost near the room allowed
    on a side without a bound, say), or on a small model."""
    if len(_rows) < _VECTOR_ROWS or len(duals) != len(_rows) or point is None:
        return None
    matrix, magnitude, lower, upper, counts = _arrays_of_rows()
    if matrix.shape[1] != len(_columns) or len(point) != len(_columns):
        return None
    low = np.array([col[1] for col in _columns], dtype=float)
    high = np.array([col[2] for col in _columns], dtype=float)
    x = np.asarray(point, dtype=float)
    c = np.zeros(len(_columns))
    for k, a in cost.items():
        c[k] = a
    y = np.asarray(duals, dtype=float)
    if not (np.all(np.isfinite(y)) and np.all(np.isfinite(x)) and np.all(np.isfinite(c))):
        return None
    # a multiplier on a side without a bound counts as 0
    y = np.where(((y > 0) & np.isinf(lower)) | ((y < 0) & np.isinf(upper)), 0.0, y)
    with np.errstate(invalid="ignore", over="ignore"):
        side = np.where(y > 0, lower, upper)
        rows_part = np.where(y != 0, y * side, 0.0)
        # the reduced costs, each with a bound on its rounding, and each column's own terms
        reduced = c - matrix.T @ y
        reduced_error = _sum_error(np.diff(matrix.tocsc().indptr).astype(float) + 1,
                                   np.abs(c) + magnitude.T @ np.abs(y))
        # a column with no cost and no term in a row whose multiplier counts has none to round
        touched = (c != 0) | (magnitude.T @ (y != 0).astype(float) > 0)
        reduced_error = np.where(touched, reduced_error, 0.0)
        terms = abs(matrix.multiply(y[:, None]).tocsc()).max(axis=0).toarray().ravel()
        room = 1e-9 * np.maximum(np.abs(c), terms)
        most = np.abs(reduced) + reduced_error
        certain = np.abs(reduced) > reduced_error
        end = np.where(reduced > 0, low, high)
        # a sign the rounding cannot settle: the column adds at most `most` times its largest end
        ends = np.maximum(np.where(np.isinf(low), np.abs(x), np.abs(low)),
                          np.where(np.isinf(high), np.abs(x), np.abs(high)))
        open_end = np.isinf(end) | ~certain & (np.isinf(low) | np.isinf(high))
        if np.any(open_end & (most > room)):
            return None  # the exact sums decide whether such a column proves anything
        taken = np.where(np.isinf(end), x, end)
        columns_part = np.where(certain, reduced * taken, 0.0)
        slack = np.where(certain, reduced_error * np.abs(taken), most * ends)
        parts = np.concatenate((rows_part, columns_part))
        if not np.all(np.isfinite(parts)) or not np.all(np.isfinite(slack)):
            return None
        error = (_sum_error(len(parts), math.fsum(np.abs(parts))) + math.fsum(slack)) * (1 + 8 * _EPS)
    total = math.fsum(parts)
    return Fraction(total) - Fraction(error)

)PY";
}

}  // namespace velda::core
