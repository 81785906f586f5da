#pragma once
// A model instantiated with its data: the values of every declaration and the linear model
// (columns with bounds and integrality, rows with bounds, objective) that a solver loads.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "velda/core/ast.hpp"
#include "velda/core/data.hpp"
#include "velda/core/grow_buffer.hpp"
#include "velda/core/values.hpp"

namespace velda::core {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The value of one declaration once instantiated.
struct Symbol {
  Value value;               // a scalar parameter
  SetPtr set;                // a set or a range
  std::vector<SetPtr> dims;  // an array or an indexed variable
  std::vector<long> strides;
  // An array's elements, last index fastest. A numeric array keeps only its numbers, and
  // `present` says how each one reads back; any other array keeps whole values in `data`.
  std::vector<Value> data;
  std::vector<double> numbers;
  std::vector<char> present;  // 0 for an element the data does not give
  bool is_array() const { return !present.empty(); }
  Value element(long p) const {
    switch (present[p]) {
      case kNumber:
        return Value::number(numbers[p], false);
      case kWhole:
        return Value::number(numbers[p], true);
      case kBool:
        return Value::boolean(numbers[p] != 0);
      default:
        return data[p];
    }
  }
  void set_element(long p, const Value& v) {
    if (numbers.empty()) {
      data[p] = v;
      present[p] = kValue;
    } else {
      numbers[p] = v.num;
      present[p] = v.kind == Value::Bool ? kBool : v.is_int ? kWhole : kNumber;
    }
  }
  enum : char { kAbsent, kValue, kNumber, kWhole, kBool };
  long col_base = -1;  // a variable's first column
  long count = 1;      // elements of an array or columns of a variable
};

// Rows are kept row by row while they are built; `to_columns` turns them into the
// compressed columns that a solver loads.
struct LinearModel {
  long ncols = 0;
  std::vector<double> col_lb, col_ub, obj;
  std::vector<char> is_int;
  double obj_constant = 0;
  bool maximize = false;
  std::vector<long> row_start{0};
  GrowBuffer<int> row_cols;
  GrowBuffer<double> row_vals;
  std::vector<double> row_lb, row_ub;
  std::string infeasible;  // a constraint without variables that cannot hold, when any
  // Set where the rows and continuous columns were brought to units near 1 by powers of two
  // (model_scaling): the solver's own scaling is then left off.
  bool units_scaled = false;
  long nrows() const { return static_cast<long>(row_lb.size()); }
  long nonzeros() const { return static_cast<long>(row_vals.size()); }
};

struct Columns {
  std::vector<int> start;  // ncols + 1 entries
  std::vector<int> index;
  std::vector<double> value;
};
Columns to_columns(const LinearModel& lp);

class Instance {
 public:
  Instance(std::shared_ptr<ModelAst> model, std::shared_ptr<const DataSet> data);

  // Binds the data and computes every declaration; with `rows`, also builds the objective
  // and the constraints. Throws SemanticError or DataError.
  void build(bool rows = true);

  const ModelAst& model() const { return *model_; }
  std::shared_ptr<ModelAst> model_ptr() const { return model_; }
  std::shared_ptr<const DataSet> data_ptr() const { return data_; }
  const LinearModel& lp() const { return lp_; }
  const Symbol& symbol(size_t decl) const { return syms_[decl]; }
  const Pools& pools() const { return pools_; }
  // Calls `f(name, column)` for every column: declaration order, then index order.
  void for_each_column(const std::function<void(const std::string&, long)>& f) const;
  // The name of row `row` of the linear model as messages give it ('cap[3]' (line 7), or "the
  // constraint on line 7"): the constraints are walked again, counting the rows they add.
  std::string row_name_at(long row);
  // Text of a value as names show it.
  std::string text(const Value& v) const { return pools_.text(v); }

 private:
  // instance_build.cpp
  void declare(size_t i);
  void declare_dvar(size_t i);
  void declare_param_value(size_t i);
  void make_dims(size_t i);
  void objective();
  void constraint(const Constraint& c);
  void add_row(const Constraint& c);
  // 'cap[3]', with the indices of the enclosing foralls; empty for a row without a name
  std::string row_label(const Constraint& c) const;
  // 'cap[3]' (line 7), or "the constraint on line 7"
  std::string row_name(const Constraint& c) const;
  // the constraint 'cap[3]', or "the constraint"
  std::string row_what(const Constraint& c) const;

  // data_binding.cpp
  void bind(size_t i);
  Value convert(const DataValue& v, Type t, int tuple_decl, const std::string& what);
  Value key_value(const DataValue& v, const SetObj& set, const std::string& what);
  // what every element of one array becomes, and how a message names one
  struct ElementRule {
    Type type;
    int tuple_decl;
    std::string what;
  };
  void fill(size_t i, size_t dim, const DataValue& v, long base, const ElementRule& rule);
  void fill_literal(size_t i, size_t dim, const Expr& e, long base);
  Value checked(const Value& v, Type t, int tuple_decl, int line, const std::string& what);

  // instance_eval.cpp
 public:
  Value eval(const Expr& e);
  SetPtr eval_set(const Expr& e);
  double num(const Expr& e);
  bool truth(const Expr& e);

 private:
  double num_of(const Value& v, const Expr& where);
  bool less(const Value& a, const Value& b, const Expr& where);
  long position(const Expr& e);
  void lin(const Expr& e, double coef);
  // Adds a term of `lin` to the row being built (merged with an earlier term of its column)
  // or, while the objective is built, to the objective.
  void term(int col, double coef);
  template <class F>
  void iterate(const Scope& s, size_t k, F& f);

  std::shared_ptr<ModelAst> model_;
  std::shared_ptr<const DataSet> data_;
  Pools pools_;
  std::vector<Symbol> syms_;
  std::vector<Value> env_;
  LinearModel lp_;
  // the row being built: one term per column; `mark_` holds each column's place in it
  std::vector<std::pair<int, double>> terms_;
  double constant_ = 0;
  std::vector<int> mark_;
  bool to_objective_ = false;
  std::vector<int>* objective_order_ = nullptr;  // when set, the objective's columns in the
                                                 // order their first terms came
  // forall labels and index values around the constraint being built
  std::vector<std::string> labels_;
  std::vector<Value> path_;
  // while row_name_at walks the constraints: the row it names, the rows passed, its name
  long wanted_row_ = -1;
  long rows_seen_ = 0;
  std::string wanted_name_;
};

}  // namespace velda::core
