#pragma once
// The ids of the history list, newest first, read like the vector they are. A rewrite of the
// session file shares the list (share()) and the list is never changed from then on: a change
// goes to a copy that takes its place (copy on write), so handing a long history's ids to the
// writer thread is a copy of one pointer.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace sessions {

class SessionIds {
 public:
  using List = std::vector<std::string>;
  using value_type = std::string;
  using const_iterator = List::const_iterator;
  using iterator = const_iterator;  // read only: changes go through the members below

  SessionIds() : ids_(std::make_shared<List>()) {}
  SessionIds(List ids) : ids_(std::make_shared<List>(std::move(ids))) {}  // NOLINT: a vector
  SessionIds(const SessionIds& other) : SessionIds(other.list()) {}
  SessionIds& operator=(const SessionIds& other) { return *this = other.list(); }
  SessionIds& operator=(List ids);

  const List& list() const { return *ids_; }
  operator const List&() const { return *ids_; }  // NOLINT: reads like the vector it holds
  // The list as it stands, for a rewrite on another thread: never changed from then on.
  std::shared_ptr<const List> share() const { return ids_; }

  std::size_t size() const { return ids_->size(); }
  bool empty() const { return ids_->empty(); }
  const_iterator begin() const { return ids_->cbegin(); }
  const_iterator end() const { return ids_->cend(); }
  const std::string& front() const { return ids_->front(); }
  const std::string& back() const { return ids_->back(); }
  const std::string& operator[](std::size_t i) const { return (*ids_)[i]; }
  const std::string& at(std::size_t i) const { return ids_->at(i); }

  void insert(const_iterator at, std::string id);
  void erase(const_iterator at);
  void push_back(std::string id);
  void pop_back();
  void clear();

  friend bool operator==(const SessionIds& ids, const List& list) { return ids.list() == list; }
  friend bool operator==(const SessionIds& a, const SessionIds& b) { return a.list() == b.list(); }

 private:
  // The list for a change: a copy takes its place first when a rewrite shares it.
  List& own();

  std::shared_ptr<List> ids_;
};

}  // namespace sessions
