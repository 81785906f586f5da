// The part of an exported program that mirrors the model itself.
#include <charconv>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "velda/core/python_export.hpp"

namespace velda::core {
namespace {

// The Python identifier of each name a model uses. A name that could meet the program's own
// names (one of them, or one starting with '_', as all the program's helpers do) is renamed:
// `time` to `time_`, `_x` to `u_x`, with one more '_' for as long as that is a name the model
// uses or another renamed name took. Every other name stays as the model spells it.
class PythonNames {
 public:
  // Collects every name in the order the model first uses it: declarations with their fields,
  // dimensions and values, then the objective, then each constraint. Renames are then handed out
  // in that order, so the same model always gets the same identifiers. For example, a model using
  // both `time` and `time_` keeps `time_` and turns `time` into `time__`.
  explicit PythonNames(const ModelAst& m) {
    for (const Decl& d : m.decls) {
      see(d.name);
      for (const auto& f : d.fields) see(f.name);
      for (const Expr* e : d.dims) walk(e);
      walk(d.value);
    }
    walk(m.objective.expr);
    for (const Constraint& c : m.constraints) walk(c);
    std::unordered_set<std::string> taken;
    for (const std::string& n : order_) {
      if (!needs_rename(n)) continue;
      // A leading underscore is kept by prefixing "u", so `_x` becomes `u_x`. Any other reserved
      // name gets a trailing '_', so `print` becomes `print_`.
      std::string py = n[0] == '_' ? "u" + n : n + "_";
      while (used_.count(py) || taken.count(py) || python_reserved_names().count(py)) py += "_";
      taken.insert(py);
      renamed_.emplace(n, std::move(py));
    }
  }

  // Returns a reference to the argument itself when no rename exists, so the result lives only as
  // long as the name passed in.
  const std::string& operator()(const std::string& n) const {
    auto it = renamed_.find(n);
    return it == renamed_.end() ? n : it->second;
  }

 private:
  // Both tests follow the rename rule: a leading '_' could meet a helper of the program, and a
  // reserved name could meet Python or a setting.
  static bool needs_rename(const std::string& n) {
    return (!n.empty() && n[0] == '_') || python_reserved_names().count(n);
  }

  // The set drops repeats, while `order_` keeps the first appearance. Renaming is then driven by
  // that order, not by the set's iteration order.
  void see(const std::string& n) {
    if (used_.insert(n).second) order_.push_back(n);
  }

  // Loop variables are model names too, so they are seen here. So are any names inside the
  // iterated set and the filter condition.
  void walk(const Scope* s) {
    if (!s) return;
    for (const auto& it : s->iters) {
      see(it.var);
      walk(it.set);
    }
    walk(s->cond);
  }

  // Only Name, Index and Field expressions carry a model name in `text`; a String's text is a
  // literal and is skipped. A nested scope and each argument are walked so that names deep inside
  // sums are found.
  void walk(const Expr* e) {
    if (!e) return;
    if (e->kind == ExprKind::Name || e->kind == ExprKind::Index || e->kind == ExprKind::Field)
      see(e->text);
    walk(e->scope.get());
    for (const Expr* a : e->args) walk(a);
  }

  // Walks forall bodies recursively, so names in nested constraints are renamed like any other.
  void walk(const Constraint& c) {
    walk(c.scope.get());
    walk(c.expr);
    for (const Constraint& b : c.body) walk(b);
  }

  std::unordered_set<std::string> used_;
  std::vector<std::string> order_;  // the model's names, in the order they first appear
  std::unordered_map<std::string, std::string> renamed_;
};

// Builds a double-quoted Python literal. Quotes, backslashes and the common whitespace escapes are
// written as escapes, and other bytes below 0x20 become \xNN, so a byte 0x01 becomes "\x01". Bytes
// from 0x80 up are copied unchanged.
std::string py_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // The cast keeps bytes from 0x80 up, which are negative where char is signed, out of the
        // \xNN branch.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// An integer inside ±9e15 converts to long long exactly and prints without a point. That bound
// lies below 2^53, so such a double is a whole number held exactly. Any other finite value prints
// in to_chars' shortest round-trip form, with ".0" added when it shows neither a point nor an
// exponent. For example, 3.0 not marked integer prints "3", which becomes "3.0", and 1e16 marked
// integer takes the float path as "1e+16".
std::string py_number(double d, bool is_int) {
  char buf[40];
  if (is_int && d > -9e15 && d < 9e15) {
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
    return std::string(buf, r.ptr);
  }
  if (d == kInf) return "math.inf";
  if (d == -kInf) return "-math.inf";
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

// Python spells logical and/or as keywords, so only those two differ. Every other operator is
// written as `op_text` spells it.
const char* py_op(Op op) {
  switch (op) {
    case Op::And:
      return "and";
    case Op::Or:
      return "or";
    default:
      return op_text(op);
  }
}

// Writes the model body into one stream in a single pass: declarations in model order, then the
// objective, then the constraints. Model names go through `py_name`, so every identifier written
// is the renamed one.
class BodyWriter {
 public:
  explicit BodyWriter(const Instance& inst)
      : inst_(inst), m_(inst.model()), py_name(inst.model()) {}

  // A model without an objective still defines `_objective` and `_sense`, as the constant 0
  // minimized, so the program's later code always finds both.
  std::string run() {
    out_ << "# ---- data and decision variables, in the order the model declares them ----\n";
    for (size_t i = 0; i < m_.decls.size(); ++i) decl(i);
    out_ << "\n# ---- objective ----\n";
    if (m_.objective.present) {
      out_ << "_objective = " << expr(*m_.objective.expr) << "\n";
      out_ << "_sense = \"" << (m_.objective.maximize ? "maximize" : "minimize") << "\"\n";
    } else {
      out_ << "_objective = 0\n_sense = \"minimize\"\n";
    }
    out_ << "\n# ---- constraints ----\n";
    for (const auto& c : m_.constraints) constraint(c, 0, {}, "");
    return out_.str();
  }

 private:
  // A one-field tuple gets a trailing comma, because Python reads "(5)" as 5 but "(5,)" as a
  // tuple. Kinds outside Num, Bool, Str and Tuple print as None.
  std::string value(const Value& v) {
    switch (v.kind) {
      case Value::Num:
        return py_number(v.num, v.is_int);
      case Value::Bool:
        return v.num ? "True" : "False";
      case Value::Str:
        return py_string(inst_.pools().str_of(v));
      case Value::Tuple: {
        std::string s = "(";
        const auto& f = inst_.pools().fields_of(v);
        for (size_t k = 0; k < f.size(); ++k) s += (k ? ", " : "") + value(f[k]);
        return s + (f.size() == 1 ? ",)" : ")");
      }
      default:
        return "None";
    }
  }

  // A set element; tuples become instances of their named tuple type.
  std::string element(const Value& v, int tuple_decl) {
    // With a tuple declaration, the tuple becomes a call of its namedtuple class: the class name
    // followed by the value's parenthesized fields, as in Route("a", "b"). A negative `tuple_decl`
    // leaves a plain tuple.
    if (v.kind == Value::Tuple && tuple_decl >= 0)
      return py_name(m_.decls[tuple_decl].name) + value(v);
    return value(v);
  }

  // A range becomes list(range(lo, hi + 1)) because Python's range leaves out its end. So lo 1 and
  // hi 5 give range(1, 6).
  std::string set_literal(const SetObj& s) {
    if (s.is_range())
      return "list(range(" + std::to_string(s.lo()) + ", " + std::to_string(s.hi() + 1) + "))";
    std::vector<std::string> items;
    for (size_t k = 0; k < s.size(); ++k) items.push_back(element(s.at(k), s.tuple_decl));
    return wrapped("[", items, "]");
  }

  // Items inline when they are few and short, else one line each (a few per line when short).
  static std::string wrapped(const char* open, const std::vector<std::string>& items,
                             const char* close) {
    // Each item counts its width plus two for ", ", and a total of 80 or less goes on one line.
    // Otherwise `per_line` = 88 / (widest + 2), at least 1. For example, items 10 wide give 88 /
    // 12 = 7 per line, each line indented four spaces and each item followed by a comma.
    size_t total = 0, widest = 0;
    for (const auto& i : items) total += i.size() + 2, widest = std::max(widest, i.size());
    if (total <= 80) {
      std::string out = open;
      for (size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + items[k];
      return out + close;
    }
    size_t per_line = std::max<size_t>(1, 88 / (widest + 2));
    std::string out = std::string(open) + "\n";
    for (size_t k = 0; k < items.size(); ++k) {
      out += (k % per_line == 0 ? "    " : " ") + items[k] + ",";
      // Ends a line after every `per_line` items and after the last item, so the closing bracket
      // always starts its own line.
      if (k % per_line == per_line - 1 || k + 1 == items.size()) out += "\n";
    }
    return out + close;
  }

  // An external declaration is written from the data the instance holds for it. Any other
  // declaration is written from its expression in the model.
  void decl(size_t i) {
    const Decl& d = m_.decls[i];
    const Symbol& s = inst_.symbol(i);
    std::string name = py_name(d.name);
    switch (d.kind) {
      case DeclKind::Tuple: {
        out_ << name << " = namedtuple(" << py_string(name) << ", [";
        for (size_t k = 0; k < d.fields.size(); ++k)
          out_ << (k ? ", " : "") << py_string(py_name(d.fields[k].name));
        out_ << "])\n";
        return;
      }
      case DeclKind::Range:
        if (d.external)
          out_ << name << " = " << set_literal(*s.set) << "\n";
        else
          out_ << name << " = " << set_expr(*d.value) << "\n";
        return;
      case DeclKind::Param:
        if (d.is_set) {
          out_ << name << " = "
               << (d.external ? set_literal(*s.set) : "list(" + set_expr(*d.value) + ")") << "\n";
        } else if (d.dims.empty()) {
          out_ << name << " = " << (d.external ? value(s.value) : expr(*d.value)) << "\n";
        } else {
          array_literal(name, d, s);
        }
        return;
      case DeclKind::Dvar:
        dvar(d);
        return;
    }
  }

  // Builds the key text for one array element from its position in each dimension. An element of a
  // tuple-typed dimension comes out as its named tuple.
  std::string key_of(const Symbol& s, const std::vector<size_t>& at) {
    std::string k;
    for (size_t j = 0; j < at.size(); ++j) {
      int td = s.dims[j]->tuple_decl;
      k += (j ? ", " : "") + element(s.dims[j]->at(at[j]), td);
    }
    return k;
  }

  // Walks the flat positions 0 to count-1 and advances `at` like an odometer, with the last
  // dimension fastest. For sizes 2 and 3 the order is (0,0), (0,1), (0,2), (1,0), and so on. Only
  // present elements get an entry, so a missing element is a missing dict key, and keys of several
  // dimensions are parenthesized, as in (1, "a"): 3.5.
  void array_literal(const std::string& name, const Decl& d, const Symbol& s) {
    std::vector<size_t> at(d.dims.size(), 0);
    std::vector<std::string> items;
    for (long p = 0; p < s.count; ++p) {
      if (s.present[p]) {
        std::string key = key_of(s, at);
        items.push_back((at.size() > 1 ? "(" + key + ")" : key) + ": " + value(s.element(p)));
      }
      // Counts k down from the last dimension. A dimension that wraps resets to 0 and carries into
      // the one before it.
      for (size_t k = at.size(); k-- > 0;) {
        if (++at[k] < s.dims[k]->size()) break;
        at[k] = 0;
      }
    }
    out_ << name << " = " << wrapped("{", items, "}") << "\n";
  }

  // The type sets the default bounds: float+ and int+ start at 0, boolean is [0, 1], and int, int+
  // and boolean are integer. A range in `d.value` holds its bounds in args 0 and 1. It is clamped
  // by max(0.0, lo) only where the type's lower bound is 0.0, and by min(1.0, hi) only for
  // boolean.
  void dvar(const Decl& d) {
    std::string name = py_name(d.name);
    std::string lb = "-math.inf", ub = "math.inf", integer = "False";
    if (d.type == "float+" || d.type == "int+") lb = "0.0";
    if (d.type == "int" || d.type == "int+" || d.type == "boolean") integer = "True";
    if (d.type == "boolean") lb = "0.0", ub = "1.0";
    if (d.value) {
      std::string lo = expr(*d.value->args[0]), hi = expr(*d.value->args[1]);
      lb = lb == "0.0" ? "max(0.0, " + lo + ")" : lo;
      ub = d.type == "boolean" ? "min(1.0, " + hi + ")" : hi;
    }
    // `_var` receives the model's own spelling (`d.name`), not the renamed identifier, so the
    // solver's names match the model even when the Python variable was renamed.
    if (d.dims.empty()) {
      out_ << name << " = _var(" << py_string(d.name) << ", " << lb << ", " << ub << ", " << integer
           << ")\n";
      return;
    }
    // An indexed variable is a dict filled by nested loops over `_i0`, `_i1`, and so on. A model
    // name starting with '_' is always renamed, so these loop names cannot meet a model
    // identifier.
    out_ << name << " = {}\n";
    std::string indent, keys;
    for (size_t k = 0; k < d.dims.size(); ++k) {
      std::string v = "_i" + std::to_string(k);
      out_ << indent << "for " << v << " in " << set_expr(*d.dims[k]) << ":\n";
      indent += "    ";
      keys += (k ? ", " : "") + v;
    }
    // Each entry is named at run time by `_name`, which appends "[key]" per index. So x with keys
    // 1 and "a" is named "x[1][a]".
    out_ << indent << name << "[" << keys << "] = _var(_name(" << py_string(d.name) << ", " << keys
         << "), " << lb << ", " << ub << ", " << integer << ")\n";
  }

  // A range becomes `_irange`, which includes both ends. A set literal becomes `_unique`, which
  // keeps first appearances in order and drops repeats, so {3, 1, 3} becomes [3, 1].
  std::string set_expr(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Range:
        return "_irange(" + expr(*e.args[0]) + ", " + expr(*e.args[1]) + ")";
      case ExprKind::SetLit: {
        std::string s = "_unique([";
        for (size_t k = 0; k < e.args.size(); ++k) s += (k ? ", " : "") + expr(*e.args[k]);
        return s + "])";
      }
      default:
        return expr(e);
    }
  }

  std::string loops(const Scope& s) {
    std::string out;
    for (const auto& it : s.iters) out += " for " + py_name(it.var) + " in " + set_expr(*it.set);
    if (s.cond) out += " if " + expr(*s.cond);
    return out;
  }

  // Every compound expression is parenthesized so that Python's precedence cannot regroup the
  // model's tree. For example, Neg of a + b comes out as "(-(a + b))".
  std::string expr(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Number:
        return py_number(e.number, e.is_int);
      case ExprKind::String:
        return py_string(e.text);
      case ExprKind::Bool:
        return e.number ? "True" : "False";
      case ExprKind::Name:
        return py_name(e.text);
      case ExprKind::Index: {
        std::string s = py_name(e.text) + "[";
        for (size_t k = 0; k < e.args.size(); ++k) s += (k ? ", " : "") + expr(*e.args[k]);
        return s + "]";
      }
      case ExprKind::Field:
        return expr(*e.args[0]) + "." + py_name(e.text);
      case ExprKind::Neg:
        return "(-" + expr(*e.args[0]) + ")";
      case ExprKind::Not:
        return "(not " + expr(*e.args[0]) + ")";
      case ExprKind::Binary:
        return "(" + expr(*e.args[0]) + " " + py_op(e.op) + " " + expr(*e.args[1]) + ")";
      // A chained comparison stays one Python chain, as in (a <= b <= c). The right side of `in`
      // goes through `set_expr`, so a range or set literal there becomes a list.
      case ExprKind::Compare: {
        std::string s = "(" + expr_in(*e.args[0]);
        for (size_t k = 0; k < e.ops.size(); ++k)
          s += std::string(" ") + py_op(e.ops[k]) + " " +
               (e.ops[k] == Op::In ? set_expr(*e.args[k + 1]) : expr_in(*e.args[k + 1]));
        return s + ")";
      }
      // A sum containing a variable goes to `_lsum`, the program's sum of variables; a sum of data
      // uses the builtin sum.
      case ExprKind::Sum:
        return std::string(e.has_var ? "_lsum(" : "sum(") + expr(*e.args[0]) + loops(*e.scope) +
               ")";
      case ExprKind::Range:
      case ExprKind::SetLit:
        return set_expr(e);
      case ExprKind::ListLit: {
        std::string s = "[";
        for (size_t k = 0; k < e.args.size(); ++k) s += (k ? ", " : "") + expr(*e.args[k]);
        return s + "]";
      }
    }
    return "None";
  }
  std::string expr_in(const Expr& e) { return expr(e); }

  // `path` and `label` are taken by value, so each forall's loop variables and label reach only
  // its own body. A forall emits one for loop per iterator and an if for its condition. Each adds
  // one indent level for the body.
  void constraint(const Constraint& c, int depth, std::vector<std::string> path,
                  std::string label) {
    std::string indent(static_cast<size_t>(depth) * 4, ' ');
    // A constraint without a label of its own takes the nearest labeled forall's label.
    if (!c.label.empty()) label = c.label;
    if (c.kind == Constraint::Forall) {
      for (const auto& it : c.scope->iters) {
        out_ << indent << "for " << py_name(it.var) << " in " << set_expr(*it.set) << ":\n";
        indent += "    ";
        ++depth;
        path.push_back(py_name(it.var));
      }
      if (c.scope->cond) {
        out_ << indent << "if " << expr(*c.scope->cond) << ":\n";
        ++depth;
      }
      for (const auto& b : c.body) constraint(b, depth, path, label);
      return;
    }
    // An unlabeled row gets the name None.
    std::string name = "None";
    if (!label.empty()) {
      // The loop variables on the path index the name, so label "cap" under loops i and j becomes
      // _name("cap", i, j), which is "cap[1][2]" at run time.
      name = "_name(" + py_string(label);
      for (const auto& p : path) name += ", " + p;
      name += ")";
    }
    const Expr& e = *c.expr;
    // A two-sided comparison passes both sides and the operator's text to `_constrain`, which
    // subtracts the right side from the left and bounds the result by the operator.
    if (e.args.size() == 2) {
      out_ << indent << "_constrain(" << name << ", " << expr(*e.args[0]) << ", \""
           << op_text(e.ops[0]) << "\", " << expr(*e.args[1]) << ")\n";
    } else {
      // A three-part comparison always reaches `_constrain_range` with its lower end first. So 5
      // >= x >= 1 becomes _constrain_range(name, 1, x, 5).
      bool up = e.ops[0] == Op::Le;
      out_ << indent << "_constrain_range(" << name << ", " << expr(*e.args[up ? 0 : 2]) << ", "
           << expr(*e.args[1]) << ", " << expr(*e.args[up ? 2 : 0]) << ")\n";
    }
  }

  const Instance& inst_;
  const ModelAst& m_;
  const PythonNames py_name;  // a model name as the program's identifier
  // Collects the whole body; `run` returns its text.
  std::ostringstream out_;
};

}  // namespace

// A function-local static, built once on first use, holding Python's keywords, the builtins,
// module aliases and solver names the programs use, and TIME_LIMIT.
const std::unordered_set<std::string>& python_reserved_names() {
  static const std::unordered_set<std::string> names = {
      "False",      "None",       "True",       "and",        "as",
      "assert",     "async",      "await",      "break",      "class",
      "continue",   "def",        "del",        "elif",       "else",
      "except",     "finally",    "for",        "from",       "global",
      "if",         "import",     "in",         "is",         "lambda",
      "nonlocal",   "not",        "or",         "pass",       "raise",
      "return",     "try",        "while",      "with",       "yield",
      "match",      "case",       "sum",        "range",      "list",
      "print",      "len",        "int",        "float",      "str",
      "abs",        "min",        "max",        "math",       "np",
      "gp",         "GRB",        "milp",       "Bounds",     "LinearConstraint",
      "coo_matrix", "namedtuple", "isinstance", "dict",       "tuple",
      "bool",       "round",      "sorted",     "set",        "object",
      "type",       "id",         "iter",       "next",       "map",
      "zip",        "any",        "all",        "sys",        "enumerate",
      "format",     "repr",       "hash",       "vars",       "open",
      "input",      "exit",       "time",       "TIME_LIMIT", "os",
      "pickle",     "gc",         "subprocess", "linprog",    "OptimizeResult",
      "Fraction"};
  return names;
}

// Uses a fresh writer per call, so renames and output never carry over from one model to the next.
std::string python_model_body(const Instance& inst) {
  return BodyWriter(inst).run();
}

// Inside the text, `_text` prints whole floats without a point (2.0 as "2") and tuples as "<1,a>".
// `_constrain` turns x + y <= 4 into the row x + y - 4 bounded by -inf and 0. `_expr` and
// `_add_row` come from each program.
std::string python_common_helpers() {
  return R"PY(
def _text(v):
    """A value as names show it: 3, 2.5, Seattle, <a,b,2.5>, true."""
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return str(int(v)) if v.is_integer() else repr(v)
    if isinstance(v, tuple):
        return "<" + ",".join(_text(f) for f in v) + ">"
    return str(v)


def _name(base, *keys):
    return base + "".join("[" + _text(k) + "]" for k in keys)


def _irange(lo, hi):
    return list(range(int(lo), int(hi) + 1))


def _constrain(name, lhs, sense, rhs):
    expr = _expr(lhs) - rhs
    if sense == "<=":
        _add_row(name, expr, -math.inf, 0.0)
    elif sense == ">=":
        _add_row(name, expr, 0.0, math.inf)
    else:
        _add_row(name, expr, 0.0, 0.0)


def _constrain_range(name, lo, expr, hi):
    _add_row(name, _expr(expr), float(lo), float(hi))


def _unique(items):
    seen = []
    for x in items:
        if x not in seen:
            seen.append(x)
    return seen

)PY";
}

// Copies the leading lines that begin, after spaces, tabs or CR, with "//", and stops at the first
// line that does not, blank lines included. Trailing spaces and CR are dropped, and one space
// follows '#' unless the text is empty or already starts with one. So "//note" and "// note" both
// give "# note", and "//" gives "#".
std::string python_header_comment(const std::string& model_text) {
  std::istringstream in(model_text);
  std::string line, out;
  while (std::getline(in, line)) {
    size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string::npos || line.compare(a, 2, "//") != 0) break;
    std::string text = line.substr(a + 2);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    out += "#" + (text.empty() || text[0] == ' ' ? text : " " + text) + "\n";
  }
  return out;
}

}  // namespace velda::core
