// The output history's records and their table (see output_history.hpp).
#include "sessions/output_history.hpp"

#include <atomic>

#include "base/json.hpp"
#include "base/json_scan.hpp"
#include "base/json_write.hpp"

namespace sessions {

const char* history_table_name(HistoryTable table) {
  switch (table) {
    case HistoryTable::output:
      return "output_sessions";
    case HistoryTable::display:
      return "output_session_display";
    case HistoryTable::label:
      return "output_session_label";
    case HistoryTable::timestamp:
      return "output_session_timestamp";
    case HistoryTable::artifacts:
      return "output_session_artifacts";
  }
  return "";
}

// Decodes on first read and caches in the mutable value_: value_at_ skips the key within the
// member text, a leading quote goes to the string decoder, anything else to a whole-text JSON
// parse.
const Json& SessionEntry::value() const {
  if (value_.is_discarded()) {
    std::string_view text = member_.substr(value_at_);
    value_ =
        text.front() == '"' ? Json(base::decode_json_string(text)) : base::parse_json_whole(text);
  }
  return value_;
}

SessionEntry& OutputSession::entry(HistoryTable table) {
  return const_cast<SessionEntry&>(std::as_const(*this).entry(table));
}

// Artifacts is returned after the switch, so a value outside the enum also lands there.
const SessionEntry& OutputSession::entry(HistoryTable table) const {
  switch (table) {
    case HistoryTable::output:
      return output;
    case HistoryTable::display:
      return display;
    case HistoryTable::label:
      return label;
    case HistoryTable::timestamp:
      return timestamp;
    case HistoryTable::artifacts:
      break;
  }
  return artifacts;
}

bool OutputSession::empty() const {
  return !output.present() && !display.present() && !label.present() && !timestamp.present() &&
         !artifacts.present();
}

// Adjacent kept entries are merged into one span: when the next kept member begins exactly after
// the previous one's end plus a comma and the line break with indent, the run is extended instead
// of emitted. At level 1 the separator is a comma, a newline and four spaces, so a member starting
// six bytes after run_to joins the run.
void write_history_table(const SessionRecords& sessions, HistoryTable table, int level,
                         std::string& pending, const std::function<void(std::string_view)>& emit) {
  pending += '{';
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
  for_each_in_order(sessions, table, [&](const OutputSession& session) {
    const SessionEntry& entry = session.entry(table);
    // Every entry but the first is preceded by a comma.
    const bool follows_first = !first;
    first = false;
    if (std::string_view kept = entry.kept(); !kept.empty()) {
      const char* from = kept.data();
      if (run_from && from == run_to + 1 + line.size() && run_to[0] == ',' &&
          std::string_view(run_to + 1, line.size()) == line) {
        run_to = from + kept.size();
        return;
      }
      end_run();
      if (follows_first) pending += ',';
      pending += line;
      run_from = from;
      run_to = from + kept.size();
      return;
    }
    end_run();
    if (follows_first) pending += ',';
    pending += line;
    base::append_json(pending, Json(session.id), 2, level + 1);
    pending += ": ";
    base::append_json(pending, entry.value(), 2, level + 1);
    // Once pending reaches 1 MiB (1 << 20 bytes) it is emitted early, bounding the text held for a
    // table of many changed entries.
    if (pending.size() >= (std::size_t{1} << 20)) {
      emit(pending);
      pending.clear();
    }
  });
  // A table with no entries is written as {}.
  if (first) {
    pending += '}';
    return;
  }
  end_run();
  pending += '\n';
  pending.append(2 * static_cast<std::size_t>(level), ' ');
  pending += '}';
}

const OutputSession* OutputHistory::find(const std::string& id) const {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : it->second->get();
}

const Json* OutputHistory::value(const std::string& id, HistoryTable table) const {
  const OutputSession* session = find(id);
  if (!session || !session->entry(table).present()) return nullptr;
  return &session->entry(table).value();
}

// Copy on write: a record only this history holds is changed in place. A shared one is copied, and
// its index node is re-keyed because the key views the old record's id; the rewrite still holding
// the old record keeps it unchanged.
OutputSession& OutputHistory::own(Records::iterator at) {
  std::shared_ptr<OutputSession>& held = *at;
  // Only this thread hands records out, so a count of one stays one; the fence orders the
  // changes after a rewrite's last reads, which its release of the record published.
  if (held.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    return *held;
  }
  auto key = index_.extract(std::string_view(held->id));
  held = std::make_shared<OutputSession>(*held);
  key.key() = held->id;
  index_.insert(std::move(key));
  return *held;
}

OutputSession& OutputHistory::record(const std::string& id) {
  if (auto it = index_.find(id); it != index_.end()) return own(it->second);
  // A new record goes to the list's end; std::list keeps its node in place, so the index key
  // viewing its id stays valid.
  records_.push_back(std::make_shared<OutputSession>(OutputSession{id, {}, {}, {}, {}, {}}));
  auto added = std::prev(records_.end());
  index_.emplace(std::string_view((*added)->id), added);
  return **added;
}

// A new entry takes the next place from its table's counter, which clear does not reset, so it
// always sorts after every earlier entry in that table. With places 1 to 3 already used, the new
// entry gets 4, and the table's count rises by one.
SessionEntry& OutputHistory::present_entry(const std::string& id, HistoryTable table) {
  SessionEntry& entry = record(id).entry(table);
  if (!entry.present()) {
    const auto t = static_cast<std::size_t>(table);
    entry = SessionEntry();
    entry.place_ = ++next_place_[t];
    ++counts_[t];
  }
  return entry;
}

Json& OutputHistory::change(const std::string& id, HistoryTable table) {
  SessionEntry& entry = present_entry(id, table);
  // The kept bytes are decoded before member_ is dropped; with kept() empty, the writer then
  // writes the entry from its value.
  if (!entry.member_.empty()) {
    entry.value();  // decoded before its bytes are let go
    entry.member_ = {};
  }
  return entry.value_;
}

Json& OutputHistory::set(const std::string& id, HistoryTable table, Json value) {
  Json& slot = change(id, table);
  slot = std::move(value);
  return slot;
}

void OutputHistory::add_kept(const std::string& id, HistoryTable table, std::string_view member,
                             std::size_t value_at) {
  SessionEntry& entry = present_entry(id, table);
  // A discarded value marks the entry as still undecoded for value().
  entry.value_ = Json(Json::value_t::discarded);
  entry.member_ = member;
  entry.value_at_ = static_cast<std::uint32_t>(value_at);
}

std::size_t OutputHistory::remove(const std::string& id, HistoryTable table) {
  auto it = index_.find(id);
  // Absent id or entry returns 0 before any count or copy changes.
  if (it == index_.end() || !(*it->second)->entry(table).present()) return 0;
  --counts_[static_cast<std::size_t>(table)];
  Records::iterator at = it->second;
  OutputSession& session = own(at);
  session.entry(table) = SessionEntry();
  if (session.empty()) {
    index_.erase(std::string_view(session.id));
    records_.erase(at);
  }
  return 1;
}

// Only records holding an entry in this table are copied for the change; records left with no
// entry in any table are dropped.
void OutputHistory::clear(HistoryTable table) {
  for (auto it = records_.begin(); it != records_.end();) {
    if ((*it)->entry(table).present()) own(it).entry(table) = SessionEntry();
    if ((*it)->empty()) {
      index_.erase(std::string_view((*it)->id));
      it = records_.erase(it);
    } else {
      ++it;
    }
  }
  counts_[static_cast<std::size_t>(table)] = 0;
}

// Removes the whole record without copying it, lowering the count of each table it had an entry
// in.
void OutputHistory::erase(const std::string& id) {
  auto it = index_.find(id);
  if (it == index_.end()) return;
  auto record = it->second;
  for (std::size_t t = 0; t < kHistoryTables; ++t)
    if ((*record)->entry(static_cast<HistoryTable>(t)).present()) --counts_[t];
  index_.erase(it);
  records_.erase(record);
}

void OutputHistory::clear() {
  index_.clear();
  records_.clear();
  counts_ = {};
  // Also lets go of the file's bytes; records already handed to a rewrite keep their own
  // references.
  file_.reset();
}

void OutputHistory::reserve(std::size_t sessions) {
  index_.reserve(sessions);
}

// Reading the whole table decodes every kept value in it.
Json OutputHistory::table_json(HistoryTable table) const {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(count(table));
  for_each_in_order(records_, table, [&](const OutputSession& session) {
    base::append_member(object, session.id, session.entry(table).value());
  });
  return object;
}

// Each pointer handed out raises the record's use count, so any later change through own() copies
// it first.
SessionRecords OutputHistory::share_records() const {
  SessionRecords shared;
  shared.reserve(records_.size());
  for (const std::shared_ptr<OutputSession>& record : records_) shared.emplace_back(record);
  return shared;
}

}  // namespace sessions
