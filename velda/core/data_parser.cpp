// The data language: `[param|set] name = value;` and `name[key]... = value;`.
#include <algorithm>
#include <charconv>
#include <iterator>

#include "velda/core/data.hpp"
#include "velda/core/token_cursor.hpp"

namespace velda::core {
namespace {

// Recursive-descent reader of data text over a token cursor, TokenCursor for tokens already lexed
// or StreamCursor for raw text. parse reads statements until the input ends, each adding to one
// DataSet, and values nest through value, atom and items.
template <class Cursor>
class DataParser {
 public:
  template <class... Args>
  explicit DataParser(Args&&... args) : in_(std::forward<Args>(args)...) {}

  std::shared_ptr<DataSet> parse() {
    auto data = std::make_shared<DataSet>();
    while (!in_.at_end()) statement(*data);
    return data;
  }

 private:
  // statement := ("param" | "set")? NAME ("[" value ("," value)* "]")* "=" value ";"
  void statement(DataSet& data) {
    // Either keyword may lead a statement, or none; it does not change how the value is read.
    if (!in_.accept(Tok::PARAM)) in_.accept(Tok::SET);
    int line = in_.line();
    std::string name(in_.expect(Tok::NAME, "at the start of a data entry").value);
    std::vector<DataValue> path;
    // Bracket groups and commas both extend the path, so a[1][2] and a[1,2] give the same two
    // keys.
    while (in_.accept(Tok::LBRACKET)) {
      path.push_back(value("as an index of '" + name + "'"));
      while (in_.accept(Tok::COMMA)) path.push_back(value("as an index of '" + name + "'"));
      in_.expect(Tok::RBRACKET, [&] { return std::string("after an index of '" + name + "'"); });
    }
    in_.expect(Tok::ASSIGN, [&] { return std::string("after '" + name + "'"); });
    DataValue v = value("for '" + name + "'");
    in_.expect(Tok::SEMI, [&] { return std::string("after the value of '" + name + "'"); });
    // A whole value must be the name's only entry; element assignments instead grow a Keyed tree
    // under the entry, which the first of them creates.
    auto found = data.by_name.find(name);
    if (path.empty()) {
      if (found != data.by_name.end())
        throw ParseError(line, "Expected one value for '" + name +
                                   "', found a second one (the first is on line " +
                                   std::to_string(data.entries[found->second].line) + ")");
      add(data, name, line, std::move(v));
      return;
    }
    if (found == data.by_name.end()) {
      DataValue keyed;
      keyed.kind = DataValue::Keyed;
      keyed.line = line;
      add(data, name, line, std::move(keyed));
      found = data.by_name.find(name);
    }
    DataValue* at = &data.entries[found->second].value;
    // Walks one key per level, matching keys with same, appending a Keyed child for each missing
    // key and the value under the last. Example: a[1][2] = 5; a[1][3] = 6; gives a root keyed by 1
    // whose child has keys 2 and 3 with values 5 and 6.
    for (size_t i = 0; i < path.size(); ++i) {
      // A level that is not Keyed holds a whole value, as after a = [1, 2]; a[1] = 3;, so the
      // element assignment is refused.
      if (at->kind != DataValue::Keyed)
        throw ParseError(line, "Expected '" + name +
                                   "' to be given entry by entry, found an element "
                                   "assignment after a whole value");
      DataValue* next = nullptr;
      for (size_t k = 0; k < at->keys().size(); ++k)
        if (same(at->keys()[k], path[i])) next = &at->items()[k];
      bool last = i + 1 == path.size();
      if (next && last)
        throw ParseError(line,
                         "Expected one value for '" + name + "' at this index, found a second one");
      if (!next) {
        at->keys().push_back(path[i]);
        DataValue child;
        child.kind = DataValue::Keyed;
        child.line = line;
        at->items().push_back(last ? std::move(v) : std::move(child));
        if (last) break;
        // The pointer is taken after push_back, since the push may move the vector's elements.
        next = &at->items().back();
      }
      at = next;
    }
  }

  // Keys match when their kinds match and their values are equal: numbers by value, so 2 and 2.0
  // are one key, but the number 1 and true are not; collections compare by count and then item by
  // item, recursively.
  static bool same(const DataValue& a, const DataValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case DataValue::Number:
      case DataValue::Bool:
        return a.number == b.number;
      case DataValue::String:
        return a.text() == b.text();
      default:
        if (a.count() != b.count()) return false;
        for (size_t i = 0; i < a.count(); ++i)
          if (!same(a.item(i), b.item(i))) return false;
        return true;
    }
  }

  // The entry's index is the size of entries before the push; emplace leaves an existing name's
  // index in place, so callers check for duplicates first.
  static void add(DataSet& data, const std::string& name, int line, DataValue v) {
    data.by_name.emplace(name, data.entries.size());
    data.entries.push_back(DataEntry{name, line, std::move(v)});
  }

  // value := atom (".." atom)?
  DataValue value(const std::string& context) {
    DepthGuard guard(depth_, in_, "Expected a value, found nesting deeper than 200 levels");
    DataValue v = atom(context);
    if (in_.accept(Tok::DOTDOT)) {
      DataValue r;
      r.kind = DataValue::Range;
      r.line = v.line;
      DataValue hi = atom("after '..'");
      if (v.kind != DataValue::Number || hi.kind != DataValue::Number)
        throw ParseError(r.line, "Expected numbers on both sides of '..', found " +
                                     describe_data(v) + " and " + describe_data(hi));
      r.items().push_back(std::move(v));
      r.items().push_back(std::move(hi));
      v = std::move(r);
    }
    return v;
  }

  // atom := "-"? NUMBER | STRING | NAME | BOOLEAN | "[" items "]" | "{" items "}" | "<" items ">"
  DataValue atom(const std::string& context) {
    DataValue v;
    v.line = in_.line();
    if (in_.at_end()) in_.fail("a value", context);
    switch (in_.peek()) {
      // The minus is applied after the number is read, so is_int comes from the digits alone.
      case Tok::UMINUS:
      case Tok::MINUS: {
        in_.next();
        number(v, in_.expect(Tok::NUMBER, "after '-'").value);
        v.number = -v.number;
        return v;
      }
      case Tok::NUMBER:
        number(v, in_.next().value);
        return v;
      case Tok::STRING_LITERAL:
        v.kind = DataValue::String;
        v.text() = unquote(in_.next().value);
        return v;
      // A bare name reads as a string, so {a, b} and {"a", "b"} give equal values.
      case Tok::NAME:
        v.kind = DataValue::String;
        v.text() = in_.next().value;
        return v;
      case Tok::BOOLEAN_LITERAL:
        v.kind = DataValue::Bool;
        v.number = in_.next().value == "true";
        return v;
      case Tok::LBRACKET:
        in_.next();
        items(v, DataValue::List, Tok::RBRACKET, "in the list");
        return v;
      case Tok::LBRACE:
        in_.next();
        items(v, DataValue::Set, Tok::RBRACE, "in the set");
        return v;
      case Tok::LT:
        in_.next();
        items(v, DataValue::Tuple, Tok::GT, "in the tuple");
        return v;
      default:
        in_.fail("a value", context);
    }
  }

  // items := ((value | value ":" value) ("," ...)* ","?)? close; keys in lists only, on every entry
  void items(DataValue& v, DataValue::Kind kind, Tok close, const std::string& where) {
    // After the first entry a comma is needed, and one just before the closer is allowed; an empty
    // pair gives no entries. An entry followed by a colon is a key, allowed only in lists and only
    // when every entry has one. Example: [1: 5, 2: 7] becomes Keyed with keys 1, 2 and items 5, 7,
    // while [1: 5, 7] and [5, 1: 7] fail.
    v.kind = kind;
    bool keyed = false;
    size_t n = 0;
    while (!in_.accept(close)) {
      if (n > 0) {
        if (!in_.accept(Tok::COMMA)) in_.fail(describe_kind(close) + " or ','", where);
        if (in_.accept(close)) break;  // a trailing comma
      }
      DataValue item = value(where);
      if (in_.peek() == Tok::COLON && !in_.at_end()) {
        if (kind != DataValue::List || (n > 0 && !keyed))
          in_.fail_here("Expected ',' or " + describe_kind(close) + " " + where +
                        ", found ':' (keys go in lists, on every entry)");
        in_.next();
        keyed = true;
        v.keys().push_back(std::move(item));
        item = value(where);
        v.items().push_back(std::move(item));
      } else if (keyed) {
        in_.fail("':' after the key", where);
      } else {
        v.add_item(std::move(item));
      }
      ++n;
    }
    // The kind turns Keyed only at the end, so the List test on each colon sees the list's own
    // kind.
    if (keyed) v.kind = DataValue::Keyed;
  }

  // is_int records whether the text was written as a whole number, which convert uses for untyped
  // values.
  static void number(DataValue& v, std::string_view text) {
    v.kind = DataValue::Number;
    v.number = number_value(text);
    v.is_int = written_as_int(text);
  }

  Cursor in_;
  int depth_ = 0;
};

}  // namespace

namespace {
// Const accessors read this shared empty DataParts when a value has none, so reading never
// allocates.
const DataParts& no_parts() {
  static const DataParts empty;
  return empty;
}
}  // namespace

DataValue::DataValue(const DataValue& other)
    : kind(other.kind),
      is_int(other.is_int),
      line(other.line),
      number(other.number),
      parts_(other.parts_ ? std::make_unique<DataParts>(*other.parts_) : nullptr) {}

DataValue& DataValue::operator=(const DataValue& other) {
  if (this != &other) *this = DataValue(other);
  return *this;
}

// Packed numbers, when present, stand for the items; otherwise the general items are counted.
size_t DataValue::count() const {
  if (!parts_) return 0;
  return parts_->numbers.empty() ? parts_->items.size() : parts_->numbers.size();
}

DataValue DataValue::item(size_t i) const {
  const DataParts& p = parts_ ? *parts_ : no_parts();
  if (p.numbers.empty()) return p.items[i];
  DataValue one;
  one.number = p.numbers[i];
  one.is_int = p.whole[i];
  auto run = std::upper_bound(p.line_runs.begin(), p.line_runs.end(), i,
                              [](size_t at, const auto& r) { return at < r.first; });
  one.line = std::prev(run)->second;
  return one;
}

// While a list holds only plain numbers without parts, they are stored packed, value and int mark
// in parallel arrays, with a new line run only when the line changes. The first other item unpacks
// them in order: [1, 2, "x"] packs 1 and 2, then unpacks them ahead of "x".
void DataValue::add_item(DataValue item) {
  DataParts& p = parts();
  if (kind == List && item.kind == Number && !item.parts_ && p.items.empty()) {
    if (p.line_runs.empty() || p.line_runs.back().second != item.line)
      p.line_runs.emplace_back(p.numbers.size(), item.line);
    p.numbers.push_back(item.number);
    p.whole.push_back(item.is_int);
    return;
  }
  if (!p.numbers.empty()) unpack();
  p.items.push_back(std::move(item));
}

// Rebuilds every packed number as a full item, in order, then empties the packed arrays; the
// reserve leaves room for the item about to follow.
void DataValue::unpack() {
  DataParts& p = parts();
  std::vector<DataValue> items;
  items.reserve(p.numbers.size() + 1);
  for_each_item([&](const DataValue& one, size_t) { items.push_back(one); });
  p.items = std::move(items);
  p.numbers = {};
  p.whole = {};
  p.line_runs = {};
}

DataParts& DataValue::parts() {
  if (!parts_) parts_ = std::make_unique<DataParts>();
  return *parts_;
}

const std::string& DataValue::text() const {
  return (parts_ ? *parts_ : no_parts()).text;
}
const std::vector<DataValue>& DataValue::items() const {
  return (parts_ ? *parts_ : no_parts()).items;
}
const std::vector<DataValue>& DataValue::keys() const {
  return (parts_ ? *parts_ : no_parts()).keys;
}
std::string& DataValue::text() {
  return parts().text;
}
std::vector<DataValue>& DataValue::items() {
  return parts().items;
}
std::vector<DataValue>& DataValue::keys() {
  return parts().keys;
}

// Short text of a value for error messages: numbers in shortest round-trip form, such as 2 or 0.1;
// lists, sets and keyed lists only by their counts; ranges and tuples spelled out.
std::string describe_data(const DataValue& v) {
  switch (v.kind) {
    case DataValue::Number: {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, v.number);
      return std::string(buf, r.ptr);
    }
    case DataValue::String:
      return "\"" + v.text() + "\"";
    case DataValue::Bool:
      return v.number ? "true" : "false";
    case DataValue::List:
      return "a list of " + std::to_string(v.count()) + " values";
    case DataValue::Set:
      return "a set of " + std::to_string(v.count()) + " values";
    case DataValue::Keyed:
      return "a keyed list of " + std::to_string(v.items().size()) + " entries";
    case DataValue::Range:
      return describe_data(v.items()[0]) + ".." + describe_data(v.items()[1]);
    case DataValue::Tuple: {
      std::string s = "<";
      for (size_t i = 0; i < v.items().size(); ++i)
        s += (i ? ", " : "") + describe_data(v.items()[i]);
      return s + ">";
    }
  }
  return "";
}

std::shared_ptr<DataSet> RIRDataParser::parse(const std::vector<Token>& tokens, RIRDataLexer&) {
  return DataParser<TokenCursor>(tokens).parse();
}

std::shared_ptr<DataSet> parse_data_text(const std::string& text) {
  return DataParser<StreamCursor>(text, ScanMode::Data).parse();
}

}  // namespace velda::core
