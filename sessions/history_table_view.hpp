#pragma once
// One of the history's five tables seen as the object the session file holds for it.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "base/text.hpp"
#include "sessions/output_history.hpp"

namespace sessions {

// One table of the history seen as the object it is written as (session id -> value): reads
// and changes go to that table's entry in each record. It reads like the object (contains,
// [], erase, size, dump, == an object, assignment from one).
class HistoryTableView {
 public:
  HistoryTableView(OutputHistory& history, HistoryTable table)
      : history_([&history]() -> OutputHistory& { return history; }), table_(table) {}
  // Over a history reached through `history` at each use (a window's, which may first have
  // to finish loading it).
  HistoryTableView(std::function<OutputHistory&()> history, HistoryTable table)
      : history_(std::move(history)), table_(table) {}
  HistoryTableView(const HistoryTableView&) = delete;
  HistoryTableView& operator=(const HistoryTableView&) = delete;

  Json& operator[](const std::string& id);
  bool contains(const std::string& id) const;
  std::size_t erase(const std::string& id) { return history_().remove(id, table_); }
  std::size_t size() const { return history_().count(table_); }
  bool empty() const { return size() == 0; }
  // Replaces the table's entries with the object's members (null: none).
  HistoryTableView& operator=(const Json& object);

  Json json() const { return history_().table_json(table_); }
  operator Json() const { return json(); }  // NOLINT: reads like the object it stands for
  std::string dump() const { return json().dump(); }
  friend bool operator==(const HistoryTableView& view, const Json& object) {
    return view.json() == object;
  }

 private:
  std::function<OutputHistory&()> history_;
  HistoryTable table_;
};

}  // namespace sessions
