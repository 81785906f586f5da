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

 private:
  DataParts& parts();
  std::unique_ptr<DataParts> parts_;
};

struct DataParts {
  std::string text;
  std::vector<DataValue> items;
  std::vector<DataValue> keys;
};

inline DataValue::~DataValue() = default;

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
