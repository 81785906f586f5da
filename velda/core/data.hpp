#pragma once
// The parsed form of an RIR data file: named values in the order the file gives them.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "velda/core/velda_core.hpp"

namespace velda::core {

struct DataParts;

// One value of a data file. A number is the common case, and a large data file holds
// millions of them, so what only strings, collections and ranges need is kept apart.
struct DataValue {
  enum Kind : uint8_t { Number, String, Bool, List, Set, Tuple, Keyed, Range };
  Kind kind = Number;
  bool is_int = false;
  int line = 1;
  double number = 0;  // Number, Bool (0 or 1)

  DataValue() = default;
  DataValue(const DataValue& other);
  DataValue& operator=(const DataValue& other);
  DataValue(DataValue&&) noexcept = default;
  DataValue& operator=(DataValue&&) noexcept = default;
  ~DataValue();

  const std::string& text() const;              // String
  const std::vector<DataValue>& items() const;  // List, Set, Tuple, Keyed (values), Range (lo, hi)
  const std::vector<DataValue>& keys() const;   // Keyed: the key of each item
  std::string& text();
  std::vector<DataValue>& items();
  std::vector<DataValue>& keys();

  // A list of plain numbers is held packed, eight bytes a number, and `items()` is then
  // empty: read the items of a list or set through these three, which see both forms.
  size_t count() const;
  DataValue item(size_t i) const;
  template <class F>  // f(const DataValue& item, size_t position)
  void for_each_item(F&& f) const;
  // Appends an item to a list or set; a list of plain numbers stays packed.
  void add_item(DataValue item);

 private:
  void unpack();
  DataParts& parts();
  std::unique_ptr<DataParts> parts_;
};

struct DataParts {
  std::string text;
  std::vector<DataValue> items;
  std::vector<DataValue> keys;
  // a packed list: the numbers, which are written as whole numbers, and the first position
  // and the line of each run of numbers on one line
  std::vector<double> numbers;
  std::vector<bool> whole;
  std::vector<std::pair<size_t, int>> line_runs;
};

inline DataValue::~DataValue() = default;

template <class F>
void DataValue::for_each_item(F&& f) const {
  if (!parts_) return;
  const DataParts& p = *parts_;
  if (p.numbers.empty()) {
    for (size_t i = 0; i < p.items.size(); ++i) f(p.items[i], i);
    return;
  }
  DataValue one;
  size_t run = 0;
  for (size_t i = 0; i < p.numbers.size(); ++i) {
    while (run + 1 < p.line_runs.size() && p.line_runs[run + 1].first <= i) ++run;
    one.number = p.numbers[i];
    one.is_int = p.whole[i];
    one.line = p.line_runs[run].second;
    f(static_cast<const DataValue&>(one), i);
  }
}

struct DataEntry {
  std::string name;
  int line = 1;
  DataValue value;
};

struct DataSet {
  std::vector<DataEntry> entries;
  std::unordered_map<std::string, size_t> by_name;
  const DataEntry* find(const std::string& name) const {
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : &entries[it->second];
  }
};

// Lexes and parses a data text in one pass, without a token list.
std::shared_ptr<DataSet> parse_data_text(const std::string& text);

// How a data value reads in a message: 3, "NY", <1, 2>, a list of 4 values.
std::string describe_data(const DataValue& v);

}  // namespace velda::core
