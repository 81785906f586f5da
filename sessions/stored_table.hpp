#pragma once
// A table of the output history (session id -> value) whose values loaded from the session
// file stay as the file's bytes until something reads them. Output texts and snapshots are
// almost all of a long history's bytes and are read only when a session is shown: decoding
// them all at start-up cost seconds, mostly in touching fresh memory. A value the window never
// changed is written back by copying its bytes, so a rewrite is mostly a copy.
//
// The table reads like the JSON object it stands for (find, [], contains, erase, dump); a
// lookup decodes the value it returns. Entries keep their order, as the object's members do.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/text.hpp"

namespace sessions {

using base::Json;

class StoredTable {
 public:
  // The bytes a loaded table's values point into, kept as long as a table (or a copy handed
  // to the writer) refers to them.
  using FileBytes = std::shared_ptr<const std::string>;

  StoredTable();
  StoredTable(Json object);  // NOLINT: a table is assigned from an object (null: empty)
  StoredTable& operator=(Json object);

  // Loading: adds an entry whose member text (key through value, exactly as the writer
  // writes it at its depth) stands at `member` in `file`, its value from `value_at` on. The
  // key is new to the table.
  void add_encoded(std::string key, std::string_view member, std::size_t value_at);
  // Loading: adds an entry with a decoded value; the key is new to the table.
  void add(std::string key, Json value);
  void reserve(std::size_t entries);
  void set_file(FileBytes file) { file_ = std::move(file); }

  // Like the object's: the value of `key`, decoded; end() when missing. The non-const ones
  // count as a change of the entry.
  Json::iterator find(const std::string& key);
  Json::const_iterator find(const std::string& key) const;
  Json::iterator end() { return values_.end(); }
  Json::const_iterator end() const { return values_.end(); }
  Json& operator[](const std::string& key);
  // The entry of `key` for a change, looked up from the newest entry back; nullptr if none.
  Json* newest_slot(const std::string& key);
  bool contains(const std::string& key) const;
  std::size_t erase(const std::string& key);
  void clear();
  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  bool is_object() const { return true; }

  // The whole table as an object (every value decoded) and its text.
  Json json() const;
  operator Json() const { return json(); }  // NOLINT: reads like the object it stands for
  std::string dump() const { return json().dump(); }
  friend bool operator==(const StoredTable& table, const Json& object) {
    return table.json() == object;
  }

  // Writes the table as dump_json(…, 2) writes it as a member value at `level`: each piece of
  // text goes to `emit`, kept entries as spans of the file's bytes (runs of neighbouring
  // entries in one span).
  // `pending` holds text not yet emitted; it is emitted before each span.
  void write(int level, std::string& pending,
             const std::function<void(std::string_view)>& emit) const;

 private:
  struct Encoded {
    std::string_view member;
    std::size_t value_at;
  };
  // The entry's value, decoded into its place if it was not yet.
  Json& decoded(Json::iterator it) const;
  void forget_encoded(const std::string& key);
  const Encoded* encoded_of(const std::string& key) const;

  mutable Json values_;  // a kept entry's value is a discarded placeholder until decoded
  // Kept entries by key; shared between copies (a copy is handed to the writer), never
  // changed once shared: a changed entry is listed in `changed_` instead.
  std::shared_ptr<std::unordered_map<std::string, Encoded>> encoded_;
  std::unordered_set<std::string> changed_;
  FileBytes file_;
};

}  // namespace sessions
