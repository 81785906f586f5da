// A history table whose loaded values stay encoded until read (see stored_table.hpp).
#include "sessions/stored_table.hpp"

#include "base/json.hpp"
#include "base/json_scan.hpp"
#include "base/json_write.hpp"

namespace sessions {

StoredTable::StoredTable() : values_(Json::object()) {}

// A null object is taken as an empty table.
StoredTable::StoredTable(Json object) : values_(std::move(object)) {
  if (values_.is_null()) values_ = Json::object();
}

// Clearing first drops the kept byte map, the changed marks and the file reference, so no new
// entry can be matched with an old entry's bytes.
StoredTable& StoredTable::operator=(Json object) {
  clear();
  values_ = object.is_null() ? Json::object() : std::move(object);
  return *this;
}

void StoredTable::reserve(std::size_t entries) {
  values_.get_ref<Json::object_t&>().reserve(entries);
  if (!encoded_) encoded_ = std::make_shared<std::unordered_map<std::string, Encoded>>();
  encoded_->reserve(entries);
}

// Copy on write: while encoded_ is shared with a copy (such as one handed to the writer), the map
// is copied first, so the copy never sees this insert.
void StoredTable::add_encoded(std::string key, std::string_view member, std::size_t value_at) {
  if (!encoded_ || encoded_.use_count() > 1)
    encoded_ = encoded_ ? std::make_shared<std::unordered_map<std::string, Encoded>>(*encoded_)
                        : std::make_shared<std::unordered_map<std::string, Encoded>>();
  encoded_->insert_or_assign(key, Encoded{member, value_at});
  base::append_member(values_, std::move(key), Json(Json::value_t::discarded));
}

void StoredTable::add(std::string key, Json value) {
  base::append_member(values_, std::move(key), std::move(value));
}

// A key listed in changed_ no longer counts as kept, even though the shared map still holds its
// bytes.
const StoredTable::Encoded* StoredTable::encoded_of(const std::string& key) const {
  if (!encoded_ || changed_.count(key)) return nullptr;
  auto it = encoded_->find(key);
  return it == encoded_->end() ? nullptr : &it->second;
}

void StoredTable::forget_encoded(const std::string& key) {
  if (encoded_ && encoded_->count(key)) changed_.insert(key);
}

// Decodes in place: a value whose text starts with a quote is decoded as a string, anything else
// is parsed as a whole JSON value.
Json& StoredTable::decoded(Json::iterator it) const {
  if (!it->is_discarded()) return *it;
  const Encoded* encoded = encoded_of(it.key());
  if (!encoded) {  // cannot happen: a placeholder always has its bytes
    *it = Json();
    return *it;
  }
  std::string_view value = encoded->member.substr(encoded->value_at);
  *it =
      value.front() == '"' ? Json(base::decode_json_string(value)) : base::parse_json_whole(value);
  return *it;
}

// The caller may change the value through the returned iterator, so the entry stops being kept;
// the const overload decodes it but leaves it kept, and it is still written back by copying its
// bytes.
Json::iterator StoredTable::find(const std::string& key) {
  auto it = values_.find(key);
  if (it == values_.end()) return it;
  decoded(it);
  forget_encoded(key);
  return it;
}

Json::const_iterator StoredTable::find(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return values_.cend();
  decoded(it);
  return Json::const_iterator(it);
}

Json& StoredTable::operator[](const std::string& key) {
  auto it = find(key);
  if (it != values_.end()) return *it;
  return values_[key];
}

// A placeholder is decoded and marked changed through find; a decoded entry is only marked
// changed, since the caller writes to it.
Json* StoredTable::newest_slot(const std::string& key) {
  auto& entries = values_.get_ref<Json::object_t&>();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->first == key) {
      if (it->second.is_discarded()) return &*find(key);
      forget_encoded(key);
      return &it->second;
    }
  return nullptr;
}

bool StoredTable::contains(const std::string& key) const {
  return values_.contains(key);
}

// The mark stops encoded_of from giving the old bytes for this key from now on.
std::size_t StoredTable::erase(const std::string& key) {
  forget_encoded(key);
  return values_.erase(key);
}

void StoredTable::clear() {
  values_ = Json::object();
  encoded_.reset();
  changed_.clear();
  file_.reset();
}

// Every placeholder is decoded in place (values_ is mutable), so the returned copy holds no
// discarded values.
Json StoredTable::json() const {
  for (auto it = values_.begin(); it != values_.end(); ++it) decoded(it);
  return values_;
}

void StoredTable::write(int level, std::string& pending,
                        const std::function<void(std::string_view)>& emit) const {
  if (values_.empty()) {
    pending += "{}";
    return;
  }
  pending += '{';
  // Example: level 1 gives a newline and four spaces, the indent of this object's members.
  const std::string line = "\n" + std::string(2 * static_cast<std::size_t>(level + 1), ' ');
  // A run of kept entries that stand next to each other in the file, written as one span.
  const char* run_from = nullptr;
  const char* run_to = nullptr;
  auto end_run = [&] {
    if (!run_from) return;
    emit(pending);
    pending.clear();
    emit(std::string_view(run_from, static_cast<std::size_t>(run_to - run_from)));
    run_from = nullptr;
  };
  bool first = true;
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (const Encoded* encoded = encoded_of(it.key())) {
      const char* from = encoded->member.data();
      // The next kept member stands exactly one comma and one newline-with-indent after the end of
      // the run, so the two are neighbours in the file and one span covers both.
      if (run_from && from == run_to + 1 + line.size() && run_to[0] == ',' &&
          std::string_view(run_to + 1, line.size()) == line) {
        run_to = from + encoded->member.size();
        continue;
      }
      end_run();
      if (!first) pending += ',';
      pending += line;
      run_from = from;
      run_to = from + encoded->member.size();
    } else {
      end_run();
      if (!first) pending += ',';
      pending += line;
      base::append_json(pending, Json(it.key()), 2, level + 1);
      pending += ": ";
      base::append_json(pending, decoded(it), 2, level + 1);
      // Written text is handed on once pending reaches 1 MiB, so long runs of changed entries are
      // not all buffered.
      if (pending.size() >= (std::size_t{1} << 20)) {
        emit(pending);
        pending.clear();
      }
    }
    first = false;
  }
  // The closing brace, at the indent of `level`, stays in pending for the caller to emit.
  end_run();
  pending += '\n';
  pending.append(2 * static_cast<std::size_t>(level), ' ');
  pending += '}';
}

}  // namespace sessions
