// Binds the values of the data file to the declarations that the model leaves to it.
#include <cmath>

#include "velda/core/errors.hpp"
#include "velda/core/instance.hpp"
#include "velda/core/number_limits.hpp"
#include "velda/core/semantic.hpp"

namespace velda::core {
namespace {

// Gives the word after "must be" in the type messages of checked and convert; Unknown and any
// other unlisted type read as "a value".
const char* type_word(Type t) {
  switch (t) {
    case Type::Int:
      return "int";
    case Type::Num:
      return "float";
    case Type::Str:
      return "string";
    case Type::Bool:
      return "boolean";
    case Type::Tuple:
      return "a tuple";
    default:
      return "a value";
  }
}

// The integers lo..hi of a data range.
SetPtr range_of(const DataValue& v, const std::string& name) {
  // Bounds must be whole, within 1e15 in magnitude and at most 1e9 apart before they are cast to
  // long. Example: 1..5 gives the integers 1 to 5, while 1.5..3 throws a DataError naming the
  // declaration.
  double lo = v.items()[0].number, hi = v.items()[1].number;
  if (lo != std::floor(lo) || hi != std::floor(hi) || hi - lo > 1e9 || std::fabs(lo) > 1e15 ||
      std::fabs(hi) > 1e15)
    throw DataError(v.line, "'" + name + "' needs whole-number bounds, found " + describe_data(v));
  return SetObj::range(static_cast<long>(lo), static_cast<long>(hi));
}

}  // namespace

// Checks a value evaluated from the model against its declared type, throwing SemanticError at
// `line`. Int takes whole numbers and booleans, marked int; Num takes numbers and booleans with
// their own mark; Bool takes booleans and the numbers 0 and 1, so 2 fails; Str and Tuple check
// only the kind.
Value Instance::checked(const Value& v, Type t, int tuple_decl, int line, const std::string& what) {
  if (v.kind == Value::Num && !solver_number(v.num))
    throw SemanticError(line, number_limit_message(what, v.num));
  auto bad = [&]() -> Value {
    throw SemanticError(line, what + " must be " + type_word(t) + ", found " + text(v));
  };
  switch (t) {
    case Type::Int:
      if (v.kind == Value::Bool) return Value::number(v.num, true);
      if (v.kind != Value::Num || v.num != std::floor(v.num)) return bad();
      return Value::number(v.num, true);
    case Type::Num:
      if (v.kind != Value::Num && v.kind != Value::Bool) return bad();
      return Value::number(v.num, v.is_int);
    case Type::Bool:
      if (v.kind == Value::Bool) return v;
      if (v.kind == Value::Num && (v.num == 0 || v.num == 1)) return Value::boolean(v.num != 0);
      return bad();
    case Type::Str:
      if (v.kind != Value::Str) return bad();
      return v;
    case Type::Tuple:
      if (v.kind != Value::Tuple) return bad();
      (void)tuple_decl;
      return v;
    default:
      return v;
  }
}

// Turns a parsed data value into a model value of type t, throwing DataError at the value's data
// line. Numbers pass the solver limit, then must be whole for Int and 0 or 1 for Bool; strings,
// quoted or bare, fit only Str or Unknown; data booleans become 1 or 0 for Int and Num; tuples
// need their declaration's field count.
Value Instance::convert(const DataValue& v, Type t, int tuple_decl, const std::string& what) {
  auto bad = [&]() -> Value {
    throw DataError(v.line, what + " must be " + type_word(t) + ", found " + describe_data(v));
  };
  switch (v.kind) {
    case DataValue::Number: {
      if (!solver_number(v.number)) throw DataError(v.line, number_limit_message(what, v.number));
      if (t == Type::Str || t == Type::Tuple) return bad();
      if (t == Type::Int && v.number != std::floor(v.number)) return bad();
      if (t == Type::Bool) {
        if (v.number != 0 && v.number != 1) return bad();
        return Value::boolean(v.number != 0);
      }
      // The int mark is on for Int and off for Num; for Unknown it keeps the mark the parser set
      // from the written text.
      return Value::number(v.number, t == Type::Int || (t != Type::Num && v.is_int));
    }
    case DataValue::String:
      if (t != Type::Str && t != Type::Unknown) return bad();
      return pools_.str(v.text());
    case DataValue::Bool:
      if (t == Type::Str || t == Type::Tuple) return bad();
      if (t == Type::Int || t == Type::Num) return Value::number(v.number, t == Type::Int);
      return Value::boolean(v.number != 0);
    case DataValue::Tuple: {
      if (t != Type::Tuple || tuple_decl < 0) return bad();
      const Decl& td = model_->decls[tuple_decl];
      if (v.items().size() != td.fields.size())
        throw DataError(v.line, what + " must be a tuple " + td.name + " of " +
                                    std::to_string(td.fields.size()) + " fields, found " +
                                    describe_data(v));
      std::vector<Value> fields;
      for (size_t k = 0; k < v.items().size(); ++k) {
        const TupleField& f = td.fields[k];
        // A field's type comes from its type word; any word other than int, float or string is
        // taken as Bool, so fields never convert as tuples.
        Type ft = f.type == "int"      ? Type::Int
                  : f.type == "float"  ? Type::Num
                  : f.type == "string" ? Type::Str
                                       : Type::Bool;
        fields.push_back(convert(v.items()[k], ft, -1, "field '" + f.name + "' of " + what));
      }
      return pools_.tuple(std::move(fields), tuple_decl);
    }
    default:
      return bad();
  }
}

// A key is taken as the value it is written as, whatever kind the other elements of the set
// are: the set finds it when it equals one of them (numbers by value, so 2 and 2.0 meet).
Value Instance::key_value(const DataValue& v, const SetObj& set, const std::string& what) {
  // A set of tuples reads the key as a tuple of its declaration, so a wrong field count or field
  // type throws here.
  if (set.tuple_decl >= 0) return convert(v, Type::Tuple, set.tuple_decl, what);
  if (v.kind == DataValue::Tuple) return Value{};  // not an element of a set of plain values
  return convert(v, Type::Unknown, -1, what);
}

// Fills syms_[i] from the data entry of the same name: ranges and lo..hi integer sets become a
// range set, other sets collect converted elements, scalars get one value and arrays go to fill.
// No data file or entry throws at the declaration's line.
void Instance::bind(size_t i) {
  const Decl& d = model_->decls[i];
  Symbol& s = syms_[i];
  const DataEntry* entry = data_ ? data_->find(d.name) : nullptr;
  if (!entry)
    throw DataError(d.line,
                    "no data for '" + d.name + "', which the model leaves to the data file");
  const DataValue& v = entry->value;
  int td = -1;
  Type t = declared_type(*model_, d, &td);
  if (d.kind == DeclKind::Range) {
    if (v.kind != DataValue::Range)
      throw DataError(v.line,
                      "'" + d.name + "' is a range: give it as lo..hi, found " + describe_data(v));
    s.set = range_of(v, d.name);
    return;
  }
  if (d.is_set) {
    auto set = std::make_shared<SetObj>();
    set->tuple_decl = td;
    // Only int or untyped sets take lo..hi; a range for other elements reaches the check below and
    // is refused.
    if (v.kind == DataValue::Range && (t == Type::Int || t == Type::Unknown)) {
      s.set = range_of(v, d.name);
      return;
    }
    if (v.kind != DataValue::Set && v.kind != DataValue::List)
      throw DataError(v.line,
                      "'" + d.name + "' is a set: give it as {...}, found " + describe_data(v));
    const std::string what = "an element of '" + d.name + "'";
    v.for_each_item([&](const DataValue& item, size_t) { set->add(convert(item, t, td, what)); });
    s.set = std::move(set);
    return;
  }
  if (d.dims.empty()) {
    s.value = convert(v, t, td, "'" + d.name + "'");
    return;
  }
  fill(i, 0, v, 0, ElementRule{t, td, "an element of '" + d.name + "'"});
}

// Each call handles one dimension, adding the entry's position in that dimension's index set times
// its stride to base; past the last dimension, base is one element's flat slot. Example: with
// strides 3 and 1, positions 1 then 2 land in slot 1*3 + 2*1 = 5.
void Instance::fill(size_t i, size_t dim, const DataValue& v, long base, const ElementRule& rule) {
  const Decl& d = model_->decls[i];
  Symbol& s = syms_[i];
  if (dim == s.dims.size()) {
    s.set_element(base, convert(v, rule.type, rule.tuple_decl, rule.what));
    return;
  }
  const SetObj& set = *s.dims[dim];
  std::string where = s.dims.size() == 1 ? "" : " in dimension " + std::to_string(dim + 1);
  // A list gives exactly one entry per element of the index set, in the set's order: entry k goes
  // to position k.
  if (v.kind == DataValue::List) {
    if (v.count() != set.size())
      throw DataError(v.line, "'" + d.name + "' needs " + std::to_string(set.size()) + " values" +
                                  where + ", found " + std::to_string(v.count()));
    v.for_each_item([&](const DataValue& item, size_t k) {
      fill(i, dim + 1, item, base + static_cast<long>(k) * s.strides[dim], rule);
    });
    return;
  }
  // Keys may come in any order and need not cover the index set; slots with no key are left as
  // they were.
  if (v.kind == DataValue::Keyed) {
    for (size_t k = 0; k < v.keys().size(); ++k) {
      Value key = key_value(v.keys()[k], set, "a key of '" + d.name + "'");
      long p = key.kind == Value::None ? -1 : set.find(key);
      if (p < 0)
        throw DataError(v.keys()[k].line, "key " + describe_data(v.keys()[k]) + " of '" + d.name +
                                              "' is not in its index set" + where);
      fill(i, dim + 1, v.items()[k], base + p * s.strides[dim], rule);
    }
    return;
  }
  throw DataError(v.line, "'" + d.name + "' is an array: expected a list [...] or keyed entries" +
                              where + ", found " + describe_data(v));
}

// Same walk as fill for an array given as a list literal in the model: each level must be a
// literal of exactly the index set's size, and each leaf is evaluated and passed through checked.
void Instance::fill_literal(size_t i, size_t dim, const Expr& e, long base) {
  const Decl& d = model_->decls[i];
  Symbol& s = syms_[i];
  if (dim == s.dims.size()) {
    int td = -1;
    Type t = declared_type(*model_, d, &td);
    s.set_element(base, checked(eval(e), t, td, e.line, "an element of '" + d.name + "'"));
    return;
  }
  const SetObj& set = *s.dims[dim];
  if (e.kind != ExprKind::ListLit || e.args.size() != set.size())
    throw SemanticError(e.line, "'" + d.name + "' needs a list of " + std::to_string(set.size()) +
                                    " values in dimension " + std::to_string(dim + 1));
  for (size_t k = 0; k < e.args.size(); ++k)
    fill_literal(i, dim + 1, *e.args[k], base + static_cast<long>(k) * s.strides[dim]);
}

}  // namespace velda::core
