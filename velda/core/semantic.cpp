// The semantic pass over a parsed model.
#include "velda/core/semantic.hpp"

#include <string>
#include <unordered_map>

#include "velda/core/errors.hpp"

namespace velda::core {
namespace {

// Unknown and Bool count as numeric, so an untyped value or a boolean may be an operand of
// arithmetic; Neg and Binary then type a boolean result as Int.
bool numeric(Type t) {
  return t == Type::Num || t == Type::Int || t == Type::Linear || t == Type::Unknown ||
         t == Type::Bool;
}

// Unknown and any kind not listed fall to "a value".
const char* type_name(Type t) {
  switch (t) {
    case Type::Num:
      return "a number";
    case Type::Int:
      return "an integer";
    case Type::Str:
      return "a string";
    case Type::Bool:
      return "a boolean";
    case Type::Tuple:
      return "a tuple";
    case Type::Set:
      return "a set";
    case Type::Linear:
      return "an expression of decision variables";
    default:
      return "a value";
  }
}

// A short text of an expression for messages: the name it starts with, or its kind.
std::string shown(const Expr& e) {
  // Name and Index show only the name, without indices. Other kinds show their first operand that
  // holds a decision variable, so for `2 * x` the message names 'x'.
  switch (e.kind) {
    case ExprKind::Name:
    case ExprKind::Index:
      return "'" + e.text + "'";
    case ExprKind::Field:
      return shown(*e.args[0]) + "." + e.text;
    case ExprKind::Sum:
      return "the sum";
    default:
      for (const auto& a : e.args)
        if (a->has_var) return shown(*a);
      return "the expression";
  }
}

// Keeps the declared names and a stack of loop indexes while it walks the tree, and writes type,
// elem, has_var, sym, slot, tuple_decl and field into the nodes it visits.
class Analyser {
 public:
  explicit Analyser(ModelAst& m) : m_(m) {}

  // Walks the model in text order, so that a name is known only after its declaration.
  void run() {
    size_t next = 0;
    auto declare_until = [&](size_t n) {
      for (; next < n && next < m_.decls.size(); ++next) declare(static_cast<int>(next));
    };
    // The objective and the constraints each record how many declarations come before them.
    // Whichever comes first in the text is checked first, and a tie puts the objective first. With
    // the objective after 3 declarations and the constraints after 5, the order is declarations 0
    // to 2, the objective, declarations 3 and 4, the constraints, then the rest.
    bool objective_first = m_.objective.decls_before <= m_.constraints_decls_before;
    for (int step = 0; step < 2; ++step) {
      // This picks the objective in step 0 when it comes first, and in step 1 otherwise.
      if ((step == 0) == objective_first) {
        declare_until(m_.objective.decls_before);
        if (m_.objective.present) {
          expr(*m_.objective.expr);
          need_numeric(*m_.objective.expr, "the objective");
        }
      } else {
        declare_until(m_.constraints_decls_before);
        for (auto& c : m_.constraints) constraint(c);
      }
    }
    // Declarations after both the objective and the constraints are still checked, even though
    // nothing uses them.
    declare_until(m_.decls.size());
  }

 private:
  // A loop index in scope. slot is its position on the stack, type is the element type of its set,
  // and tuple_decl is that set's tuple declaration, -1 for none.
  struct Local {
    std::string name;
    int slot;
    Type type;
    int tuple_decl;
  };

  // It always throws, so a caller's later steps never run on a failed check.
  [[noreturn]] void fail(int line, const std::string& msg) { throw SemanticError(line, msg); }

  // A name enters globals_ only after its own declaration is checked. Its value therefore cannot
  // use it, and global() reports that as a use before declaration.
  void declare(int index) {
    Decl& d = m_.decls[index];
    auto prev = globals_.find(d.name);
    if (prev != globals_.end())
      fail(d.line, "'" + d.name + "' is already declared on line " +
                       std::to_string(m_.decls[prev->second].line));
    switch (d.kind) {
      case DeclKind::Tuple: {
        // The first repeated field name of a tuple fails, with the line of the repeat.
        std::unordered_map<std::string, int> seen;
        for (const auto& f : d.fields)
          if (!seen.emplace(f.name, f.line).second)
            fail(f.line, "field '" + f.name + "' appears twice in tuple '" + d.name + "'");
        break;
      }
      case DeclKind::Range:
        if (d.value) {
          expr(*d.value);
          no_vars(*d.value, "the range '" + d.name + "'");
        }
        break;
      case DeclKind::Param: {
        // Any type other than the four built-in ones must name a tuple declared earlier, and a
        // parameter of that type must be a set.
        if (!d.type.empty() && d.type != "int" && d.type != "float" && d.type != "string" &&
            d.type != "boolean") {
          auto t = globals_.find(d.type);
          if (t == globals_.end() || m_.decls[t->second].kind != DeclKind::Tuple)
            fail(d.line, "'" + d.type + "' in the declaration of '" + d.name +
                             "' is not a declared tuple type");
          d.tuple_decl = t->second;
          if (!d.is_set) fail(d.line, "'" + d.name + "': only sets of tuples can be declared");
        }
        if (d.is_set && !d.dims.empty())
          fail(d.line, "'" + d.name + "': arrays of sets are not supported");
        dims(d);
        if (d.value) {
          expr(*d.value);
          no_vars(*d.value, "the value of '" + d.name + "'");
          check_value(d);
        }
        break;
      }
      case DeclKind::Dvar:
        dims(d);
        if (d.value) {
          expr(*d.value);
          no_vars(*d.value, "the bounds of '" + d.name + "'");
        }
        break;
    }
    globals_.emplace(d.name, index);
  }

  // An array's value is only checked to be a list literal, and a set's value only to be a set. A
  // scalar takes an Unknown value or its declared type, and `int` and `float` each also take Int,
  // Num or Bool.
  void check_value(const Decl& d) {
    const Expr& v = *d.value;
    if (!d.dims.empty()) {
      if (v.kind != ExprKind::ListLit)
        fail(v.line, "'" + d.name + "' is an array: give its values as a list [...] or '...'");
      return;
    }
    if (d.is_set) {
      if (v.type != Type::Set)
        fail(v.line, "'" + d.name + "' is a set, found " + type_name(v.type));
      return;
    }
    int td = -1;
    Type t = declared_type(m_, d, &td);
    bool ok = v.type == Type::Unknown || v.type == t ||
              (t == Type::Num && (v.type == Type::Int || v.type == Type::Bool)) ||
              (t == Type::Int && (v.type == Type::Num || v.type == Type::Bool));
    if (!ok)
      fail(v.line, "'" + d.name + "' is declared " + d.type + ", found " + type_name(v.type));
  }

  // A range name and `1..n` both type as a set of Int, so either passes as an index set.
  void dims(Decl& d) {
    for (auto& dim : d.dims) {
      expr(*dim);
      if (dim->type != Type::Set)
        fail(dim->line, "an index set of '" + d.name + "' must be a set or a range, found " +
                            type_name(dim->type));
      no_vars(*dim, "the index set of '" + d.name + "'");
    }
  }

  // A forall pushes its indexes, checks its body, then cuts locals_ back to the mark. Its indexes
  // are unknown after it, and nested foralls stack on the outer ones.
  void constraint(Constraint& c) {
    if (c.kind == Constraint::Forall) {
      size_t mark = locals_.size();
      scope(*c.scope);
      for (auto& b : c.body) constraint(b);
      locals_.resize(mark);
      return;
    }
    Expr& e = *c.expr;
    for (auto& a : e.args) {
      expr(*a);
      need_numeric(*a, "a constraint");
    }
    // Three operands make a ranged constraint; only the first and the last, its bounds, must be
    // free of decision variables.
    if (e.args.size() == 3) {
      no_vars(*e.args[0], "the bounds of a ranged constraint");
      no_vars(*e.args[2], "the bounds of a ranged constraint");
    }
    e.type = Type::Bool;
  }

  // Each iterator's index is pushed right after its own set is checked. A later iterator's set may
  // therefore use an earlier index, and the condition sees them all.
  void scope(Scope& s) {
    for (auto& it : s.iters) {
      expr(*it.set);
      if (it.set->type != Type::Set)
        fail(it.line,
             "'" + it.var + "' must run over a set or a range, found " + type_name(it.set->type));
      no_vars(*it.set, "the set of '" + it.var + "'");
      check_new_name(it.var, it.line);
      it.slot = static_cast<int>(locals_.size());
      locals_.push_back({it.var, it.slot, it.set->elem, it.set->tuple_decl});
      // max_slots is the deepest stack over the whole model: forall(i) around forall(j) around
      // sum(k) gives 3.
      if (static_cast<int>(locals_.size()) > m_.max_slots)
        m_.max_slots = static_cast<int>(locals_.size());
    }
    if (s.cond) {
      expr(*s.cond);
      no_vars(*s.cond, "a condition");
    }
  }

  // A loop index may not reuse a declared name or the index of an enclosing loop. After a scope is
  // popped, a sibling scope may reuse its names.
  void check_new_name(const std::string& name, int line) {
    auto g = globals_.find(name);
    if (g != globals_.end())
      fail(line, "'" + name + "' is already declared on line " +
                     std::to_string(m_.decls[g->second].line));
    for (const auto& l : locals_)
      if (l.name == name) fail(line, "'" + name + "' is already an index of an enclosing loop");
  }

  void no_vars(const Expr& e, const std::string& what) {
    if (e.has_var) fail(e.line, what + " cannot depend on decision variable " + shown(e));
  }

  void need_numeric(const Expr& e, const std::string& what) {
    if (!numeric(e.type)) fail(e.line, what + " needs a number, found " + type_name(e.type));
  }

  const Local* local(const std::string& name) const {
    // The search starts from the newest index.
    for (auto it = locals_.rbegin(); it != locals_.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }

  int global(const Expr& e) {
    auto g = globals_.find(e.text);
    if (g != globals_.end()) return g->second;
    // This scan tells a name declared later in the text from one never declared. Because fail
    // throws, the function never falls off its end.
    for (size_t i = 0; i < m_.decls.size(); ++i)
      if (m_.decls[i].name == e.text)
        fail(e.line, "'" + e.text + "' is used before its declaration on line " +
                         std::to_string(m_.decls[i].line));
    fail(e.line, "'" + e.text + "' is not declared");
  }

  void set_value_type(Expr& e, const Decl& d) {
    switch (d.kind) {
      case DeclKind::Range:
        e.type = Type::Set;
        e.elem = Type::Int;
        return;
      case DeclKind::Dvar:
        e.type = Type::Linear;
        e.has_var = true;
        return;
      case DeclKind::Tuple:
        // fail never returns, so this case does not run into the Param case.
        fail(e.line, "'" + d.name + "' is a tuple type, not a value");
      case DeclKind::Param: {
        int td = -1;
        Type t = declared_type(m_, d, &td);
        if (d.is_set) {
          e.type = Type::Set;
          e.elem = t;
          e.tuple_decl = td;
        } else {
          e.type = t;
          e.tuple_decl = td;
        }
        return;
      }
    }
  }

  // Gives `e` and everything below it a type, and says whether it holds decision variables.
  void expr(Expr& e) {
    switch (e.kind) {
      case ExprKind::Number:
        // A number literal is Int or Num by is_int; strings and booleans take their own types.
        e.type = e.is_int ? Type::Int : Type::Num;
        return;
      case ExprKind::String:
        e.type = Type::Str;
        return;
      case ExprKind::Bool:
        e.type = Type::Bool;
        return;
      case ExprKind::Name:
        return name_expr(e);
      case ExprKind::Index:
        return index_expr(e);
      case ExprKind::Field:
        return field_expr(e);
      case ExprKind::Neg:
        expr(*e.args[0]);
        need_numeric(*e.args[0], "'-'");
        // Negating a boolean gives Int, and a negated variable expression stays Linear.
        e.type = e.args[0]->type == Type::Bool ? Type::Int : e.args[0]->type;
        e.has_var = e.args[0]->has_var;
        return;
      case ExprKind::Not:
        expr(*e.args[0]);
        no_vars(*e.args[0], "a condition");
        e.type = Type::Bool;
        return;
      case ExprKind::Binary:
        return binary_expr(e);
      case ExprKind::Compare:
        return compare_expr(e);
      case ExprKind::Sum:
        return sum_expr(e);
      case ExprKind::Range:
        return range_expr(e);
      case ExprKind::SetLit:
      case ExprKind::ListLit:
        return literal_expr(e);
    }
  }

  // name := a loop index or a declared scalar
  void name_expr(Expr& e) {
    // A loop index is tried before the declared names.
    if (const Local* l = local(e.text)) {
      e.slot = l->slot;
      e.type = l->type;
      e.tuple_decl = l->tuple_decl;
      return;
    }
    e.sym = global(e);
    const Decl& d = m_.decls[e.sym];
    // An array used without indices fails here. An array of two dimensions gives "needs 2 indices,
    // found none".
    if (!d.dims.empty())
      fail(e.line, "'" + e.text + "' needs " + std::to_string(d.dims.size()) +
                       (d.dims.size() == 1 ? " index" : " indices") + ", found none");
    set_value_type(e, d);
  }

  // index := name "[" expr "]" ("[" expr "]")*, one index per dimension of the array
  void index_expr(Expr& e) {
    if (local(e.text)) fail(e.line, "'" + e.text + "' is a loop index, not an array");
    e.sym = global(e);
    const Decl& d = m_.decls[e.sym];
    if (d.dims.empty()) fail(e.line, "'" + e.text + "' is not an array, found an index");
    if (d.dims.size() != e.args.size())
      fail(e.line, "'" + e.text + "' needs " + std::to_string(d.dims.size()) +
                       (d.dims.size() == 1 ? " index" : " indices") + ", found " +
                       std::to_string(e.args.size()));
    for (size_t i = 0; i < e.args.size(); ++i) {
      expr(*e.args[i]);
      no_vars(*e.args[i], "an index of '" + e.text + "'");
      Type dim_elem = d.dims[i]->elem;
      Type t = e.args[i]->type;
      // Unknown on either side passes, and Int and Num stand for each other, so `a[1.0]` on an
      // integer index set passes. Other types must match exactly.
      bool ok =
          t == Type::Unknown || dim_elem == Type::Unknown || t == dim_elem ||
          ((t == Type::Int || t == Type::Num) && (dim_elem == Type::Int || dim_elem == Type::Num));
      if (!ok)
        fail(e.args[i]->line, "index " + std::to_string(i + 1) + " of '" + e.text + "' must be " +
                                  type_name(dim_elem) + ", found " + type_name(t));
    }
    set_value_type(e, d);
  }

  // field := expr "." name, on a tuple
  void field_expr(Expr& e) {
    expr(*e.args[0]);
    const Expr& base = *e.args[0];
    // tuple_decl < 0 means a value typed Tuple with no known tuple declaration, which has no
    // fields to look up.
    if (base.type != Type::Tuple || base.tuple_decl < 0)
      fail(e.line, "'." + e.text + "' needs a tuple on its left, found " + type_name(base.type));
    const Decl& t = m_.decls[base.tuple_decl];
    for (size_t i = 0; i < t.fields.size(); ++i)
      if (t.fields[i].name == e.text) {
        e.field = static_cast<int>(i);
        const std::string& ft = t.fields[i].type;
        // Any field type other than int, float or string is taken as Bool.
        e.type = ft == "int"      ? Type::Int
                 : ft == "float"  ? Type::Num
                 : ft == "string" ? Type::Str
                                  : Type::Bool;
        return;
      }
    fail(e.line, "tuple '" + t.name + "' has no field '" + e.text + "'");
  }

  // binary := expr ("+" | "-" | "*" | "/" | "&&" | "||") expr, linear in the variables
  void binary_expr(Expr& e) {
    expr(*e.args[0]);
    expr(*e.args[1]);
    Expr& a = *e.args[0];
    Expr& b = *e.args[1];
    // `&&` and `||` join conditions only, so neither side may hold decision variables.
    if (e.op == Op::And || e.op == Op::Or) {
      no_vars(a, "a condition");
      no_vars(b, "a condition");
      e.type = Type::Bool;
      return;
    }
    std::string opname = std::string("'") + op_text(e.op) + "'";
    need_numeric(a, opname);
    need_numeric(b, opname);
    // With decision variables x and y, `x * y` and `3 / x` fail, while `x * 3` and `x / 3` stay
    // linear.
    if (e.op == Op::Mul && a.has_var && b.has_var)
      fail(e.line, "the product of " + shown(a) + " and " + shown(b) +
                       " is not linear: both hold decision variables");
    if (e.op == Op::Div && b.has_var)
      fail(e.line, "dividing by " + shown(b) + " is not linear: it holds decision variables");
    e.has_var = a.has_var || b.has_var;
    // Any decision variable makes the result Linear. Otherwise two Int or Bool operands give Int,
    // except under '/', so `7 / 2` is Num.
    if (e.has_var)
      e.type = Type::Linear;
    else if (e.op != Op::Div && (a.type == Type::Int || a.type == Type::Bool) &&
             (b.type == Type::Int || b.type == Type::Bool))
      e.type = Type::Int;
    else
      e.type = Type::Num;
  }

  // compare := expr (("<" | "<=" | "==" | "!=" | ">=" | ">" | "in") expr)+, without variables
  void compare_expr(Expr& e) {
    for (size_t i = 0; i < e.args.size(); ++i) {
      expr(*e.args[i]);
      no_vars(*e.args[i], "a condition");
    }
    // In a chain, ops[i] lies between args[i] and args[i + 1], so each 'in' checks the operand on
    // its right.
    for (size_t i = 0; i < e.ops.size(); ++i)
      if (e.ops[i] == Op::In && e.args[i + 1]->type != Type::Set)
        fail(e.line,
             "'in' needs a set on its right, found " + std::string(type_name(e.args[i + 1]->type)));
    e.type = Type::Bool;
  }

  // sum := "sum" "(" scope ")" expr; the scope's indexes are known only in its body
  void sum_expr(Expr& e) {
    size_t mark = locals_.size();
    scope(*e.scope);
    expr(*e.args[0]);
    need_numeric(*e.args[0], "the body of a sum");
    e.has_var = e.args[0]->has_var;
    // Without variables, only an Int body gives an Int sum; a Num or Bool body gives Num.
    e.type = e.has_var ? Type::Linear : e.args[0]->type == Type::Int ? Type::Int : Type::Num;
    locals_.resize(mark);
  }

  // range := expr ".." expr, with integer bounds
  void range_expr(Expr& e) {
    for (auto& a : e.args) {
      expr(*a);
      no_vars(*a, "a range");
      // Num bounds pass here as well as Int bounds, and the range's elements are typed Int.
      if (a->type != Type::Int && a->type != Type::Num && a->type != Type::Unknown)
        fail(a->line, "a range needs integer bounds, found " + std::string(type_name(a->type)));
    }
    e.type = Type::Set;
    e.elem = Type::Int;
  }

  // set := "{" expr ("," expr)* "}" of one element type; list := "[" expr ("," expr)* "]"
  void literal_expr(Expr& e) {
    Type elem = Type::Unknown;
    for (size_t i = 0; i < e.args.size(); ++i) {
      expr(*e.args[i]);
      no_vars(*e.args[i], e.kind == ExprKind::SetLit ? "a set" : "a list");
      Type t = e.args[i]->type;
      // Only a set literal refuses sets as elements; a list may hold them.
      if (t == Type::Set && e.kind == ExprKind::SetLit)
        fail(e.args[i]->line, "a set cannot hold sets");
      if (i == 0)
        elem = t;
      else if (elem != t) {
        // Int and Num mix into Num, so {1, 2.5} holds Num. Any other mix fails in a set, while a
        // list keeps the type it had, so [1, "a"] keeps Int.
        if ((elem == Type::Int || elem == Type::Num) && (t == Type::Int || t == Type::Num))
          elem = Type::Num;
        else if (e.kind == ExprKind::SetLit)
          fail(e.args[i]->line,
               "a set mixes " + std::string(type_name(elem)) + " and " + type_name(t));
      }
    }
    // A list literal stays Unknown, so it passes the numeric checks; an empty literal has elem
    // Unknown.
    e.type = e.kind == ExprKind::SetLit ? Type::Set : Type::Unknown;
    e.elem = elem;
  }

  ModelAst& m_;
  std::unordered_map<std::string, int> globals_;
  std::vector<Local> locals_;
};

}  // namespace

Type declared_type(const ModelAst& model, const Decl& d, int* tuple_decl) {
  *tuple_decl = -1;
  if (d.kind == DeclKind::Range) return Type::Int;
  if (d.type == "int") return Type::Int;
  if (d.type == "float") return Type::Num;
  if (d.type == "string") return Type::Str;
  if (d.type == "boolean") return Type::Bool;
  // A parameter with no type is Unknown. Any other type name is a tuple, whose declaration
  // declare() stored in d.tuple_decl.
  if (d.type.empty()) return Type::Unknown;
  *tuple_decl = d.tuple_decl;
  (void)model;
  return Type::Tuple;
}

void analyse(ModelAst& model) {
  // The flag is set only after run() returns. If run() throws, it stays false, and a later call
  // walks the model again.
  if (model.analysed) return;
  Analyser(model).run();
  model.analysed = true;
}

}  // namespace velda::core
