#pragma once
// Values while a model is instantiated: numbers, interned strings and tuples, and sets.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velda::core {

struct Value {
  enum Kind : uint8_t { None, Num, Str, Bool, Tuple };
  Kind kind = None;
  bool is_int = false;
  int32_t id = 0;  // Str, Tuple: the interned entry
  double num = 0;  // Num, Bool

  static Value number(double v, bool is_int) {
    Value x;
    x.kind = Num;
    x.num = v == 0 ? 0 : v;  // one zero
    x.is_int = is_int;
    return x;
  }
  static Value boolean(bool b) {
    Value x;
    x.kind = Bool;
    x.num = b ? 1 : 0;
    return x;
  }
  bool operator==(const Value& o) const {
    if (kind != o.kind) return false;
    return (kind == Num || kind == Bool) ? num == o.num : id == o.id;
  }
};

struct ValueHash {
  size_t operator()(const Value& v) const {
    uint64_t bits;
    if (v.kind == Value::Num || v.kind == Value::Bool)
      std::memcpy(&bits, &v.num, sizeof bits);
    else
      bits = static_cast<uint64_t>(v.id) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(bits ^ (bits >> 29) ^ (static_cast<uint64_t>(v.kind) << 56));
  }
};

// Strings and tuples of one instantiation, each stored once.
class Pools {
 public:
  Value str(const std::string& s);
  Value tuple(std::vector<Value> fields, int tuple_decl);
  const std::string& str_of(const Value& v) const { return strings_[v.id]; }
  const std::vector<Value>& fields_of(const Value& v) const { return tuples_[v.id].fields; }
  // Text of a value in names and messages: 3, 2.5, Seattle, <a,b,2.5>, true.
  std::string text(const Value& v) const;

 private:
  struct TupleEntry {
    std::vector<Value> fields;
  };
  struct FieldsHash {
    size_t operator()(const std::vector<Value>& f) const {
      size_t h = f.size();
      for (const auto& v : f) h = h * 1000003u ^ ValueHash()(v);
      return h;
    }
  };
  std::vector<std::string> strings_;
  std::unordered_map<std::string, int32_t> string_ids_;
  std::vector<TupleEntry> tuples_;
  std::unordered_map<std::vector<Value>, int32_t, FieldsHash> tuple_ids_;
};

// An ordered set of values; a range of integers is held as its two ends.
class SetObj {
 public:
  static std::shared_ptr<SetObj> range(long lo, long hi);
  SetObj() = default;
  bool add(const Value& v);  // false when already present
  size_t size() const {
    return is_range_ ? static_cast<size_t>(hi_ >= lo_ ? hi_ - lo_ + 1 : 0) : elems_.size();
  }
  Value at(size_t i) const {
    return is_range_ ? Value::number(static_cast<double>(lo_ + static_cast<long>(i)), true)
                     : elems_[i];
  }
  // Position of `v`, or -1.
  long find(const Value& v) const {
    if (is_range_) {
      if (v.kind != Value::Num) return -1;
      double d = v.num;
      if (d < static_cast<double>(lo_) || d > static_cast<double>(hi_)) return -1;
      long i = static_cast<long>(d);
      return static_cast<double>(i) == d ? i - lo_ : -1;
    }
    auto it = pos_.find(v);
    return it == pos_.end() ? -1 : it->second;
  }
  bool is_range() const { return is_range_; }
  long lo() const { return lo_; }
  long hi() const { return hi_; }
  int tuple_decl = -1;

 private:
  bool is_range_ = false;
  long lo_ = 1, hi_ = 0;
  std::vector<Value> elems_;
  std::unordered_map<Value, long, ValueHash> pos_;
};

using SetPtr = std::shared_ptr<const SetObj>;

}  // namespace velda::core
