/*
 * Interns strings and tuples, so a Value carries only a kind and an index into Pools. It also
 * turns values back into message text, and lets a SetObj start as a bare integer range that
 * becomes an explicit ordered list on its first add.
 */
#include "velda/core/values.hpp"

#include <charconv>

namespace velda::core {

Value Pools::str(const std::string& s) {
  // emplace inserts a string only when it is new, giving it the next index as its id. A repeated
  // string keeps its first id, so equal strings compare equal by id.
  auto [it, fresh] = string_ids_.emplace(s, static_cast<int32_t>(strings_.size()));
  if (fresh) strings_.push_back(s);
  Value v;
  v.kind = Value::Str;
  v.id = it->second;
  return v;
}

Value Pools::tuple(std::vector<Value> fields, int) {
  auto found = tuple_ids_.find(fields);
  Value v;
  v.kind = Value::Tuple;
  if (found != tuple_ids_.end()) {
    v.id = found->second;
    return v;
  }
  v.id = static_cast<int32_t>(tuples_.size());
  tuple_ids_.emplace(fields, v.id);
  tuples_.push_back(TupleEntry{std::move(fields)});
  return v;
}

std::string number_text(double d, bool is_int) {
  char buf[40];
  if (is_int && d > -9.2e18 && d < 9.2e18) {
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
    return std::string(buf, r.ptr);
  }
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string Pools::text(const Value& v) const {
  switch (v.kind) {
    case Value::Num:
      // A number prints without a fraction when it is flagged as an integer or has no fractional
      // part: 3.0 prints as 3, and 2.5 as 2.5.
      return number_text(v.num,
                         v.is_int || v.num == static_cast<double>(static_cast<long long>(v.num)));
    case Value::Str:
      return strings_[v.id];
    case Value::Bool:
      return v.num ? "true" : "false";
    case Value::Tuple: {
      std::string s = "<";
      const auto& f = tuples_[v.id].fields;
      for (size_t i = 0; i < f.size(); ++i) s += (i ? "," : "") + text(f[i]);
      return s + ">";
    }
    default:
      return "";
  }
}

std::shared_ptr<SetObj> SetObj::range(long lo, long hi) {
  auto s = std::make_shared<SetObj>();
  s->is_range_ = true;
  s->lo_ = lo;
  s->hi_ = hi;
  return s;
}

bool SetObj::add(const Value& v) {
  if (is_range_) {  // turn into an explicit set
    // Expanding a range of n integers adds those n elements before v. For example, range(1,3)
    // followed by add(7) gives 1,2,3,7.
    for (long i = lo_; i <= hi_; ++i) {
      Value e = Value::number(static_cast<double>(i), true);
      pos_.emplace(e, static_cast<long>(elems_.size()));
      elems_.push_back(e);
    }
    is_range_ = false;
  }
  auto [it, fresh] = pos_.emplace(v, static_cast<long>(elems_.size()));
  if (fresh) elems_.push_back(v);
  return fresh;
}

}  // namespace velda::core
