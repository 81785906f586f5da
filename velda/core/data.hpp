#pragma once
// The parsed form of an RIR data file: named values in the order the file gives them.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "velda/core/velda_core.hpp"

namespace velda::core {

struct DataValue {
  enum Kind { Number, String, Bool, List, Set, Tuple, Keyed, Range };
  Kind kind = Number;
  int line = 1;
  double number = 0;  // Number, Bool (0 or 1)
  bool is_int = false;
  std::string text;              // String
  std::vector<DataValue> items;  // List, Set, Tuple, Keyed (values), Range (lo, hi)
  std::vector<DataValue> keys;   // Keyed: the key of each item
};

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
