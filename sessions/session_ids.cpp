// The history list's ids, shared with rewrites copy on write (see session_ids.hpp).
#include "sessions/session_ids.hpp"

#include <atomic>

namespace sessions {

SessionIds::List& SessionIds::own() {
  // Only this thread shares the list, so a count of one stays one; the fence orders the
  // changes after a rewrite's last reads, which its release of the list published.
  if (ids_.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    return *ids_;
  }
  ids_ = std::make_shared<List>(*ids_);
  return *ids_;
}

SessionIds& SessionIds::operator=(List ids) {
  if (ids_.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    *ids_ = std::move(ids);
  } else {
    ids_ = std::make_shared<List>(std::move(ids));
  }
  return *this;
}

void SessionIds::insert(const_iterator at, std::string id) {
  const auto i = at - begin();
  List& list = own();
  list.insert(list.begin() + i, std::move(id));
}

void SessionIds::erase(const_iterator at) {
  const auto i = at - begin();
  List& list = own();
  list.erase(list.begin() + i);
}

void SessionIds::push_back(std::string id) {
  own().push_back(std::move(id));
}

void SessionIds::pop_back() {
  own().pop_back();
}

void SessionIds::clear() {
  *this = List();
}

}  // namespace sessions
