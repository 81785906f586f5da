// Evaluation of expressions: values, sets and linear terms.
#include <cmath>

#include "velda/core/errors.hpp"
#include "velda/core/instance_iterate.hpp"

namespace velda::core {
namespace {

bool numeric(const Value& v) {
  return v.kind == Value::Num || v.kind == Value::Bool;
}

// Equality as conditions read it: a boolean equals the number 0 or 1.
bool equal(const Value& a, const Value& b) {
  return a == b || (numeric(a) && numeric(b) && a.num == b.num);
}

}  // namespace

// Booleans pass as their 0 or 1, and a string is quoted in the message so that "3" can be told
// apart from the number 3.
double Instance::num_of(const Value& v, const Expr& where) {
  if (v.kind == Value::Num || v.kind == Value::Bool) return v.num;
  throw SemanticError(where.line, "expected a number, found " +
                                      (v.kind == Value::Str ? "\"" + text(v) + "\"" : text(v)));
}

double Instance::num(const Expr& e) {
  return num_of(eval(e), e);
}

// Any nonzero number counts as true, 0.5 included; a string or tuple throws rather than counting
// as true.
bool Instance::truth(const Expr& e) {
  Value v = eval(e);
  if (v.kind == Value::Num || v.kind == Value::Bool) return v.num != 0;
  throw SemanticError(e.line, "expected a condition, found " + text(v));
}

// Numbers and booleans order together by value, and strings order by their pooled text; a number
// against a string throws.
bool Instance::less(const Value& a, const Value& b, const Expr& where) {
  if ((a.kind == Value::Num || a.kind == Value::Bool) &&
      (b.kind == Value::Num || b.kind == Value::Bool))
    return a.num < b.num;
  if (a.kind == Value::Str && b.kind == Value::Str) return pools_.str_of(a) < pools_.str_of(b);
  throw SemanticError(where.line, "cannot order " + text(a) + " and " + text(b));
}

// Gives the flat offset of an indexed element by adding each index's position in its dimension set
// times that dimension's stride; positions 2 and 3 with strides 4 and 1 give offset 11.
long Instance::position(const Expr& e) {
  const Symbol& s = syms_[e.sym];
  long pos = 0;
  for (size_t i = 0; i < e.args.size(); ++i) {
    Value v = eval(*e.args[i]);
    long p = s.dims[i]->find(v);
    if (p < 0) {
      // A whole number not flagged as an integer, such as 4/2 giving 2.0, is looked up again
      // flagged as an integer, so it still finds member 2.
      if (v.kind == Value::Num && !v.is_int && v.num == std::floor(v.num))
        p = s.dims[i]->find(Value::number(v.num, true));
      if (p < 0)
        throw SemanticError(e.line, "index " + text(v) + " of '" + e.text +
                                        "' is not in its index set (position " +
                                        std::to_string(i + 1) + ")");
    }
    pos += p * s.strides[i];
  }
  return pos;
}

Value Instance::eval(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Number:
      return Value::number(e.number, e.is_int);
    case ExprKind::String:
      return pools_.str(e.text);
    case ExprKind::Bool:
      return Value::boolean(e.number != 0);
    case ExprKind::Name: {
      // A non-negative slot marks an iterator bound by iterate in env_; otherwise the name must be
      // a symbol holding a single value.
      if (e.slot >= 0) return env_[e.slot];
      const Symbol& s = syms_[e.sym];
      if (s.value.kind == Value::None)
        throw SemanticError(e.line, "'" + e.text + "' is not a single value");
      return s.value;
    }
    case ExprKind::Index: {
      const Symbol& s = syms_[e.sym];
      long p = position(e);
      if (!s.is_array()) throw SemanticError(e.line, "'" + e.text + "' is not a parameter array");
      // The message names the missing element by its evaluated indices, so each index expression
      // is evaluated a second time here.
      if (!s.present[p]) {
        std::string name = e.text;
        for (const auto& a : e.args) name += "[" + text(eval(*a)) + "]";
        throw DataError(e.line, "no data for " + name);
      }
      return s.element(p);
    }
    case ExprKind::Field: {
      Value base = eval(*e.args[0]);
      if (base.kind != Value::Tuple)
        throw SemanticError(e.line, "'." + e.text + "' needs a tuple, found " + text(base));
      return pools_.fields_of(base)[e.field];
    }
    case ExprKind::Neg: {
      Value v = eval(*e.args[0]);
      // Negation keeps the integer flag of an integer or boolean operand, so -true gives the
      // integer -1.
      return Value::number(-num_of(v, e), v.kind == Value::Bool || v.is_int);
    }
    case ExprKind::Not:
      return Value::boolean(!truth(*e.args[0]));
    case ExprKind::Binary: {
      // And and Or short-circuit, so the right side is neither evaluated nor type-checked once the
      // left side decides the result.
      if (e.op == Op::And) return Value::boolean(truth(*e.args[0]) && truth(*e.args[1]));
      if (e.op == Op::Or) return Value::boolean(truth(*e.args[0]) || truth(*e.args[1]));
      Value a = eval(*e.args[0]);
      Value b = eval(*e.args[1]);
      double x = num_of(a, e), y = num_of(b, e);
      // The result is flagged as an integer only when both operands are integers or booleans; Div
      // always clears the flag, so 4/2 gives a non-integer 2.
      bool ints = (a.is_int || a.kind == Value::Bool) && (b.is_int || b.kind == Value::Bool);
      switch (e.op) {
        case Op::Add:
          return Value::number(x + y, ints);
        case Op::Sub:
          return Value::number(x - y, ints);
        case Op::Mul:
          return Value::number(x * y, ints);
        case Op::Div:
          if (y == 0) throw SemanticError(e.line, "division by zero");
          return Value::number(x / y, false);
        default:
          break;
      }
      break;
    }
    // Chained comparisons such as a < b <= c are checked link by link, each right side becoming
    // the next left. The first failing link returns false without evaluating later operands.
    case ExprKind::Compare: {
      Value left = eval(*e.args[0]);
      for (size_t i = 0; i < e.ops.size(); ++i) {
        bool ok;
        if (e.ops[i] == Op::In) {
          SetPtr set = eval_set(*e.args[i + 1]);
          ok = set->find(left) >= 0;
          // A whole number is retried with its integer flag flipped, so 2.0 finds the member 2 and
          // 2 finds 2.0.
          if (!ok && left.kind == Value::Num && left.num == std::floor(left.num))
            ok = set->find(Value::number(left.num, !left.is_int)) >= 0;
          if (!ok) return Value::boolean(false);
          continue;
        }
        Value right = eval(*e.args[i + 1]);
        switch (e.ops[i]) {
          case Op::Eq:
            ok = equal(left, right);
            break;
          case Op::Neq:
            ok = !equal(left, right);
            break;
          case Op::Lt:
            ok = less(left, right, e);
            break;
          case Op::Gt:
            ok = less(right, left, e);
            break;
          case Op::Le:
            ok = !less(right, left, e);
            break;
          case Op::Ge:
            ok = !less(left, right, e);
            break;
          default:
            ok = false;
        }
        if (!ok) return Value::boolean(false);
        left = right;
      }
      return Value::boolean(true);
    }
    case ExprKind::Sum: {
      // If no binding passes the scope's condition, the sum is 0 and flagged as an integer.
      double total = 0;
      bool ints = true;
      const Expr& body = *e.args[0];
      auto add = [&] {
        Value v = eval(body);
        total += num_of(v, body);
        ints = ints && (v.is_int || v.kind == Value::Bool);
      };
      iterate(*e.scope, 0, add);
      return Value::number(total, ints);
    }
    default:
      break;
  }
  throw SemanticError(e.line, "expected a single value, found a set or a list");
}

SetPtr Instance::eval_set(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Name:
      if (e.sym >= 0 && syms_[e.sym].set) return syms_[e.sym].set;
      break;
    case ExprKind::Range: {
      // Both bounds must be whole numbers. The limits of 1e9 members and magnitude 1e15 keep the
      // cast to long exact, and 1..3 gives the set of 1, 2 and 3.
      double lo = num(*e.args[0]), hi = num(*e.args[1]);
      if (lo != std::floor(lo) || hi != std::floor(hi))
        throw SemanticError(e.line, "a range needs whole-number bounds, found " +
                                        text(Value::number(lo, false)) + ".." +
                                        text(Value::number(hi, false)));
      if (hi - lo > 1e9 || std::fabs(lo) > 1e15 || std::fabs(hi) > 1e15)
        throw SemanticError(e.line, "the range is too large");
      return SetObj::range(static_cast<long>(lo), static_cast<long>(hi));
    }
    case ExprKind::SetLit: {
      auto s = std::make_shared<SetObj>();
      for (const auto& a : e.args) s->add(eval(*a));
      s->tuple_decl = e.tuple_decl;
      return s;
    }
    default:
      break;
  }
  throw SemanticError(e.line, "expected a set");
}

// Adds coef times e to the row being built: constant parts go into constant_, and each variable
// goes to term with its column, which is col_base plus the flat position for an indexed variable.
void Instance::lin(const Expr& e, double coef) {
  // A subtree with no variable is evaluated once as a number, so 2*(3+4) adds 14*coef to the
  // constant.
  if (!e.has_var) {
    constant_ += coef * num(e);
    return;
  }
  switch (e.kind) {
    case ExprKind::Name:
      term(static_cast<int>(syms_[e.sym].col_base), coef);
      return;
    case ExprKind::Index:
      term(static_cast<int>(syms_[e.sym].col_base + position(e)), coef);
      return;
    case ExprKind::Neg:
      lin(*e.args[0], -coef);
      return;
    case ExprKind::Binary: {
      const Expr& a = *e.args[0];
      const Expr& b = *e.args[1];
      switch (e.op) {
        case Op::Add:
          lin(a, coef);
          lin(b, coef);
          return;
        case Op::Sub:
          lin(a, coef);
          lin(b, -coef);
          return;
        case Op::Mul:
          // Only the factor holding the variable is linearized, and the other factor is scaled in
          // as a number; with coef 2, 3*x gives x a coefficient of 6.
          if (a.has_var)
            lin(a, coef * num(b));
          else
            lin(b, coef * num(a));
          return;
        case Op::Div: {
          double d = num(b);
          if (d == 0) throw SemanticError(e.line, "division by zero");
          // Dividing by a constant scales the coefficient, so x/4 becomes 0.25*x.
          lin(a, coef / d);
          return;
        }
        default:
          break;
      }
      break;
    }
    case ExprKind::Sum: {
      const Expr& body = *e.args[0];
      // Each binding that passes the scope adds its body's terms with the same coefficient, and
      // the iterator values are read from env_ as the body is linearized.
      auto add = [&] { lin(body, coef); };
      iterate(*e.scope, 0, add);
      return;
    }
    default:
      break;
  }
  throw SemanticError(e.line, "expected a linear expression");
}

}  // namespace velda::core
