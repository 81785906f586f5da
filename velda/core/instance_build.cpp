// Instantiation: declarations in order, then the objective and the constraints.
#include <algorithm>
#include <cmath>

#include "velda/core/errors.hpp"
#include "velda/core/instance_iterate.hpp"
#include "velda/core/number_limits.hpp"
#include "velda/core/semantic.hpp"

namespace velda::core {

namespace {
// Caps the elements of one declaration, and declare_dvar also applies it to the running column
// total; for example, dimensions of 5000 and 5000 give 25,000,000 elements and are refused.
constexpr long kMaxElements = 20'000'000;  // elements of one declaration
}

Instance::Instance(std::shared_ptr<ModelAst> model, std::shared_ptr<const DataSet> data)
    : model_(std::move(model)), data_(std::move(data)) {
  // Analysis runs once, here, before any build, so build only evaluates a model already checked.
  analyse(*model_);
}

void Instance::build(bool rows) {
  // Both tables are reset, so each build starts from empty symbols and slots; declarations run in
  // order because a later one may evaluate an earlier one.
  syms_.assign(model_->decls.size(), Symbol{});
  env_.assign(static_cast<size_t>(model_->max_slots) + 1, Value{});
  for (size_t i = 0; i < model_->decls.size(); ++i) declare(i);
  // mark_ is sized only after every variable is declared, since ncols is known only then; -1 means
  // a column is in no row under construction.
  mark_.assign(static_cast<size_t>(lp_.ncols), -1);
  lp_.maximize = model_->objective.maximize;
  if (!rows) return;
  objective();
  for (const auto& c : model_->constraints) constraint(c);
}

void Instance::declare(size_t i) {
  const Decl& d = model_->decls[i];
  Symbol& s = syms_[i];
  switch (d.kind) {
    case DeclKind::Tuple:
      return;
    case DeclKind::Dvar:
      return declare_dvar(i);
    case DeclKind::Range:
      // An external range or parameter takes its value from the data; otherwise its own expression
      // is evaluated.
      if (d.external) return bind(i);
      s.set = eval_set(*d.value);
      return;
    case DeclKind::Param:
      // Dimensions come before binding or literal filling, because both place elements by the
      // strides and storage made here.
      make_dims(i);
      if (d.external) return bind(i);
      return declare_param_value(i);
  }
}

void Instance::make_dims(size_t i) {
  const Decl& d = model_->decls[i];
  Symbol& s = syms_[i];
  s.count = 1;
  for (const auto& dim : d.dims) {
    s.dims.push_back(eval_set(*dim));
    // The element count is checked after each dimension, so the error names the declaration as
    // soon as the product passes the cap.
    s.count *= static_cast<long>(s.dims.back()->size());
    if (s.count > kMaxElements)
      throw SemanticError(d.line, "'" + d.name + "' has too many elements");
  }
  s.strides.assign(d.dims.size(), 1);
  // Strides put the last index fastest: dimensions of sizes 3 and 4 give strides {4, 1}, so
  // element (i, j) sits at 4i + j.
  for (size_t k = d.dims.size(); k-- > 1;)
    s.strides[k - 1] = s.strides[k] * static_cast<long>(s.dims[k]->size());
  if (!d.dims.empty() && d.kind == DeclKind::Param) {
    int tuple_decl = -1;
    Type t = declared_type(*model_, d, &tuple_decl);
    // Int, Num and Bool arrays keep plain numbers; every other type keeps whole values, and all
    // elements start absent.
    if (t == Type::Int || t == Type::Num || t == Type::Bool)
      s.numbers.assign(static_cast<size_t>(s.count), 0.0);
    else
      s.data.assign(static_cast<size_t>(s.count), Value{});
    s.present.assign(static_cast<size_t>(s.count), Symbol::kAbsent);
  }
}

void Instance::declare_param_value(size_t i) {
  const Decl& d = model_->decls[i];
  Symbol& s = syms_[i];
  int td = -1;
  Type t = declared_type(*model_, d, &td);
  if (!d.dims.empty()) {
    fill_literal(i, 0, *d.value, 0);
  } else if (d.is_set) {
    SetPtr src = eval_set(*d.value);
    auto set = std::make_shared<SetObj>();
    // Each element of a set literal is checked against the declared type before it joins the new
    // set.
    for (size_t k = 0; k < src->size(); ++k)
      set->add(checked(src->at(k), t, td, d.value->line, "an element of '" + d.name + "'"));
    set->tuple_decl = td;
    s.set = std::move(set);
  } else {
    s.value = checked(eval(*d.value), t, td, d.value->line, "'" + d.name + "'");
  }
}

void Instance::declare_dvar(size_t i) {
  const Decl& d = model_->decls[i];
  Symbol& s = syms_[i];
  make_dims(i);
  double lb = -kInf, ub = kInf;
  bool integer = false;
  if (d.type == "float+")
    lb = 0;
  else if (d.type == "int")
    integer = true;
  else if (d.type == "int+")
    lb = 0, integer = true;
  else if (d.type == "boolean")
    lb = 0, ub = 1, integer = true;
  // An explicit range replaces the type's default bounds, but float+ and int+ keep lb at least 0
  // and boolean stays inside [0, 1]: int+ in -5..10 becomes [0, 10].
  if (d.value) {
    lb = num(*d.value->args[0]);
    ub = num(*d.value->args[1]);
    if (d.type == "float+" || d.type == "int+") lb = std::max(lb, 0.0);
    if (d.type == "boolean") lb = std::max(lb, 0.0), ub = std::min(ub, 1.0);
    for (double b : {lb, ub})
      if (!solver_number(b))
        throw SemanticError(d.value->line, number_limit_message("a bound of '" + d.name + "'", b));
  }
  if (lp_.ncols + s.count > kMaxElements)
    throw SemanticError(d.line, "'" + d.name + "' has too many elements");
  // A variable's columns are contiguous from col_base, in the same order as its element positions.
  s.col_base = lp_.ncols;
  lp_.ncols += s.count;
  lp_.col_lb.resize(lp_.ncols, lb);
  lp_.col_ub.resize(lp_.ncols, ub);
  lp_.is_int.resize(lp_.ncols, integer);
  lp_.obj.resize(lp_.ncols, 0.0);
}

// Terms go straight into the objective's coefficients: an objective over every column would
// otherwise be held twice.
void Instance::objective() {
  if (!model_->objective.present) return;
  const int line = model_->objective.line;
  auto add_terms = [&] {
    constant_ = 0;
    to_objective_ = true;
    lin(*model_->objective.expr, 1.0);
    to_objective_ = false;
  };
  add_terms();
  // Only when some coefficient is out of range is the objective built a second time, so the usual
  // case costs one pass.
  if (!std::all_of(lp_.obj.begin(), lp_.obj.end(), solver_number)) {
    // Name the coefficient whose first term came first: build once more, noting the order.
    std::fill(lp_.obj.begin(), lp_.obj.end(), 0.0);
    std::vector<int> order;
    objective_order_ = &order;
    add_terms();
    objective_order_ = nullptr;
    // mark_ served only as a first-seen flag here; it must return to -1, or term() would later
    // merge a constraint's term into slot 0 of terms_.
    for (int col : order) mark_[col] = -1;
    for (int col : order)
      if (!solver_number(lp_.obj[col]))
        throw SemanticError(line,
                            number_limit_message("a coefficient of the objective", lp_.obj[col]));
  }
  // The constant is checked after the coefficients, so a bad coefficient is reported first.
  if (!solver_number(constant_))
    throw SemanticError(line, number_limit_message("the constant of the objective", constant_));
  lp_.obj_constant = constant_;
}

void Instance::constraint(const Constraint& c) {
  if (c.kind == Constraint::Con) return add_row(c);
  labels_.push_back(c.label);
  size_t mark = path_.size();
  auto body = [&] {
    // Truncating to `mark` drops the previous iteration's index values before this one's are
    // appended, so path_ holds exactly the enclosing foralls' current indices.
    path_.resize(mark);
    for (const auto& it : c.scope->iters) path_.push_back(env_[it.slot]);
    for (const auto& b : c.body) constraint(b);
  };
  iterate(*c.scope, 0, body);
  path_.resize(mark);
  labels_.pop_back();
}

std::string Instance::row_label(const Constraint& c) const {
  std::string name = c.label;
  // A constraint without its own label takes the nearest enclosing forall's label; the indices of
  // every enclosing forall are then appended, e.g. 'cap[3]'.
  for (auto it = labels_.rbegin(); name.empty() && it != labels_.rend(); ++it) name = *it;
  if (name.empty()) return "";
  for (const auto& v : path_) name += "[" + text(v) + "]";
  return "'" + name + "'";
}

std::string Instance::row_name(const Constraint& c) const {
  std::string label = row_label(c);
  const std::string line = std::to_string(c.line);
  return label.empty() ? "the constraint on line " + line : label + " (line " + line + ")";
}

std::string Instance::row_what(const Constraint& c) const {
  std::string label = row_label(c);
  return label.empty() ? "the constraint" : "the constraint " + label;
}

void Instance::term(int col, double coef) {
  // mark_[col] is the column's place in terms_, or -1 when the row under construction has no term
  // for it yet.
  int& at = mark_[col];
  if (to_objective_) {
    if (objective_order_ && at < 0) {
      at = 0;
      objective_order_->push_back(col);
    }
    lp_.obj[col] += coef;
  } else if (at >= 0) {
    terms_[at].second += coef;  // a repeated column: one term, in the place of its first
  } else {
    at = static_cast<int>(terms_.size());
    terms_.emplace_back(col, coef);
  }
}

void Instance::add_row(const Constraint& c) {
  terms_.clear();
  constant_ = 0;
  const Expr& e = *c.expr;
  double lb, ub;
  if (e.args.size() == 2) {
    lin(*e.args[0], 1.0);
    lin(*e.args[1], -1.0);
    // Terms are moved to the left and constants to the bound: for x + 2 <= 5, constant_ is 2 - 5 =
    // -3, so ub is 3; an equality sets both bounds.
    lb = e.ops[0] == Op::Le ? -kInf : -constant_;
    ub = e.ops[0] == Op::Ge ? kInf : -constant_;
  } else {
    double lo = num(*e.args[0]), hi = num(*e.args[2]);
    // A >= chain lists the upper bound first, so a swap leaves lo as the lower side.
    if (e.ops[0] == Op::Ge) std::swap(lo, hi);
    lin(*e.args[1], 1.0);
    lb = lo - constant_;
    ub = hi - constant_;
    for (double b : {lo, hi})
      if (!std::isfinite(b))
        throw SemanticError(c.line, number_limit_message("a bound of " + row_what(c), b));
  }
  if (!std::isfinite(constant_))
    throw SemanticError(c.line,
                        number_limit_message("a constant term of " + row_what(c), constant_));
  for (double b : {lb, ub})  // an infinite bound here is the side that the row leaves open
    if (std::isfinite(b) && !solver_number(b))
      throw SemanticError(c.line, number_limit_message("a bound of " + row_what(c), b));
  size_t kept = 0;
  for (const auto& [col, coef] : terms_) {
    // Every entry's mark is reset, zero ones included, before any throw can leave a stale mark.
    mark_[col] = -1;
    if (!solver_number(coef))
      throw SemanticError(c.line, number_limit_message("a coefficient of " + row_what(c), coef));
    // Terms that cancelled to 0 are dropped; while a row is being named nothing is appended, but
    // `kept` is counted the same way so the same rows count.
    if (coef != 0) {
      if (wanted_row_ < 0) {
        lp_.row_cols.push_back(col);
        lp_.row_vals.push_back(coef);
      }
      ++kept;
    }
  }
  if (kept == 0) {
    const double tol = 1e-9;
    // A row with no variables is dropped; with a 1e-9 tolerance, only the first one that cannot
    // hold is recorded.
    if ((lb > tol || ub < -tol) && lp_.infeasible.empty())
      lp_.infeasible = row_name(c) + " holds no decision variable and cannot be met";
    return;
  }
  if (wanted_row_ >= 0) {  // naming a row of the model already built
    // Rows without variables returned earlier, so this count agrees with the rows the build
    // appended.
    if (rows_seen_++ == wanted_row_) wanted_name_ = row_name(c);
    return;
  }
  lp_.row_start.push_back(static_cast<long>(lp_.row_cols.size()));
  lp_.row_lb.push_back(lb);
  lp_.row_ub.push_back(ub);
}

std::string Instance::row_name_at(long row) {
  // With wanted_row_ set, add_row appends nothing to lp_; it only counts rows until the wanted one
  // is reached.
  wanted_row_ = row;
  rows_seen_ = 0;
  wanted_name_.clear();
  labels_.clear();
  path_.clear();
  for (const auto& c : model_->constraints) constraint(c);
  wanted_row_ = -1;
  return wanted_name_;
}

void Instance::for_each_column(const std::function<void(const std::string&, long)>& f) const {
  std::vector<size_t> at;
  std::string name;
  for (size_t i = 0; i < model_->decls.size(); ++i) {
    const Decl& d = model_->decls[i];
    if (d.kind != DeclKind::Dvar) continue;
    const Symbol& s = syms_[i];
    if (d.dims.empty()) {
      f(d.name, s.col_base);
      continue;
    }
    at.assign(d.dims.size(), 0);
    for (long p = 0; p < s.count; ++p) {
      name = d.name;
      for (size_t k = 0; k < at.size(); ++k) name += "[" + text(s.dims[k]->at(at[k])) + "]";
      f(name, s.col_base + p);
      // The indices advance like an odometer, last index fastest, matching the strides, so
      // col_base + p names the right column.
      for (size_t k = at.size(); k-- > 0;) {
        if (++at[k] < s.dims[k]->size()) break;
        at[k] = 0;
      }
    }
  }
}

// Counts the entries of each column, then places every row's entries, using the column
// starts themselves as the cursors; a last shift puts the starts back.
Columns to_columns(const LinearModel& lp) {
  Columns c;
  const size_t ncols = static_cast<size_t>(lp.ncols);
  c.start.assign(ncols + 1, 0);
  // Each column's count is placed one slot ahead, so the prefix sum that follows leaves start[j]
  // as column j's first entry.
  for (int col : lp.row_cols) ++c.start[static_cast<size_t>(col) + 1];
  for (size_t j = 0; j < ncols; ++j) c.start[j + 1] += c.start[j];
  c.index.resize(lp.row_cols.size());
  c.value.resize(lp.row_cols.size());
  for (long r = 0; r < lp.nrows(); ++r)
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      // Each placement advances start[col], so it ends as the start of column col + 1; rows are
      // visited in order, so each column's row indices ascend.
      int at = c.start[static_cast<size_t>(lp.row_cols[k])]++;
      c.index[at] = static_cast<int>(r);
      c.value[at] = lp.row_vals[k];
    }
  // Shifting right by one restores the starts that the placements advanced.
  for (size_t j = ncols; j > 0; --j) c.start[j] = c.start[j - 1];
  c.start[0] = 0;
  return c;
}

}  // namespace velda::core
