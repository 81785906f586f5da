// A table of the history read and changed as an object (see history_table_view.hpp).
#include "sessions/history_table_view.hpp"

#include <stdexcept>

namespace sessions {

// Like an object's operator[]: an absent entry is added as null, and the reference points into the
// history's record.
Json& HistoryTableView::operator[](const std::string& id) {
  return history_().change(id, table_);
}

bool HistoryTableView::contains(const std::string& id) const {
  const OutputSession* session = history_().find(id);
  return session && session->entry(table_).present();
}

// A value that is neither null nor an object throws before anything is cleared, so the table stays
// as it was; null just empties it.
HistoryTableView& HistoryTableView::operator=(const Json& object) {
  if (!object.is_null() && !object.is_object())
    throw std::invalid_argument(std::string(history_table_name(table_)) + " takes an object");
  history_().clear(table_);
  if (object.is_null()) return *this;
  for (const auto& [id, value] : object.items()) history_().set(id, table_, value);
  return *this;
}

}  // namespace sessions
