#pragma once
// The output history: one record per session (`OutputSession`), holding the session's entry
// in each of the session file's five tables (output text, history row, label, display time,
// model/data snapshot), and the table of records (`OutputHistory`) keyed by session id.
// history_table_view.hpp shows each of the five tables as the object the file holds.
//
// Entries loaded from the session file stay as the file's bytes until something reads them.
// Output texts and snapshots are almost all of a long history's bytes and are read only when
// a session is shown: decoding them all at start-up cost seconds, mostly in touching fresh
// memory. An entry the window never changed is written back by copying its bytes, so a
// rewrite is mostly a copy.
//
// Each of the five tables keeps its own order, the order its entries were added in: a file
// written by the window lists them alike, but a hand-edited or old one may not, and may give
// a session an entry in some tables only. A rewrite gives every table back as it was read.
//
// A record, once handed to a rewrite (share_records), is never changed: the history changes a
// copy of it in its place (copy on write), so the writer thread reads records no one changes
// under it, and taking a rewrite's state is a copy of pointers. The one thing done to a shared
// record is decoding a kept entry's value at its first read, on the window's thread; the
// writer reads a kept entry's bytes only, never its value.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text.hpp"

namespace sessions {

using base::Json;

// The bytes of the session file that loaded entries point into, kept as long as a history (or
// its records handed to the writer) refers to them.
using FileBytes = std::shared_ptr<const std::string>;

// The five tables, in the order the session file writes them.
enum class HistoryTable { output, display, label, timestamp, artifacts };
inline constexpr std::size_t kHistoryTables = 5;
// The session file's member name of a table ("output_sessions", "output_session_display", ...).
const char* history_table_name(HistoryTable table);

// A session's entry in one table: absent, a value, or the text of a member of the file.
class SessionEntry {
 public:
  bool present() const { return place_ != 0; }
  // The value, decoded from the file's bytes at the first read; null when absent.
  const Json& value() const;
  // The entry's member text in the file (key through value) while it is unchanged; empty
  // once changed or when it did not come from the file.
  std::string_view kept() const { return member_; }
  std::uint64_t place() const { return place_; }

 private:
  friend class OutputHistory;
  std::uint64_t place_ = 0;  // order among its table's entries (increasing); 0 when absent
  mutable Json value_;       // discarded while the entry is only the file's bytes
  std::string_view member_;
  std::uint32_t value_at_ = 0;  // where the value starts in `member_`
};

// One session of the output history: its entry in each table.
struct OutputSession {
  std::string id;
  SessionEntry output;     // "output_sessions": the session's output text
  SessionEntry display;    // "output_session_display": its row in the history list
  SessionEntry label;      // "output_session_label": the label in that row
  SessionEntry timestamp;  // "output_session_timestamp": the display time in that row
  SessionEntry artifacts;  // "output_session_artifacts": {"model_text", "data_text"}

  SessionEntry& entry(HistoryTable table);
  const SessionEntry& entry(HistoryTable table) const;
  bool empty() const;  // no entry in any table
};

// Records as a rewrite holds them: shared, never changed.
using SharedSession = std::shared_ptr<const OutputSession>;
using SessionRecords = std::vector<SharedSession>;

// A record seen through whatever holds it.
inline const OutputSession& session_of(const OutputSession& session) {
  return session;
}
template <typename Pointer>
const OutputSession& session_of(const Pointer& session) {
  return *session;
}

// Calls `fn` with each record of `records` (in their order) that has an entry in `table`,
// in that table's order. Records whose entries stand in the same order (every file the
// window writes) are passed in one walk; others are sorted first.
template <typename Records, typename Fn>
void for_each_in_order(const Records& records, HistoryTable table, Fn&& fn) {
  std::uint64_t last = 0;
  bool in_order = true;
  for (const auto& held : records) {
    const SessionEntry& entry = session_of(held).entry(table);
    if (!entry.present()) continue;
    if (entry.place() < last) {
      in_order = false;
      break;
    }
    last = entry.place();
  }
  if (in_order) {
    for (const auto& held : records)
      if (session_of(held).entry(table).present()) fn(session_of(held));
    return;
  }
  std::vector<const OutputSession*> sorted;
  for (const auto& held : records)
    if (session_of(held).entry(table).present()) sorted.push_back(&session_of(held));
  std::sort(sorted.begin(), sorted.end(), [table](const OutputSession* a, const OutputSession* b) {
    return a->entry(table).place() < b->entry(table).place();
  });
  for (const OutputSession* session : sorted) fn(*session);
}

// Writes a table of `sessions` as dump_json(…, 2) writes the object it stands for as a member
// value at `level`: each piece of text goes to `emit`, kept entries as spans of the file's
// bytes (runs of neighbouring entries in one span). `pending` holds text not yet emitted; it
// is emitted before each span.
void write_history_table(const SessionRecords& sessions, HistoryTable table, int level,
                         std::string& pending, const std::function<void(std::string_view)>& emit);

// The records of the history, one per session id, each in one place: adding or removing a
// session is one insert or erase. A record lives as long as it has an entry in some table.
// Changes go to records no rewrite shares (see the top of this file).
class OutputHistory {
 public:
  OutputHistory() = default;
  OutputHistory(const OutputHistory&) = delete;
  OutputHistory& operator=(const OutputHistory&) = delete;
  OutputHistory(OutputHistory&&) = default;
  OutputHistory& operator=(OutputHistory&&) = default;

  const OutputSession* find(const std::string& id) const;
  bool contains(const std::string& id) const { return index_.count(id) != 0; }
  // The value of `id` in `table`, decoded; nullptr when there is no such entry.
  const Json* value(const std::string& id, HistoryTable table) const;

  // The entry's value for a change, like an object's operator[]: an absent entry is added,
  // null, after the table's last (and the record with it when there is none). From then on
  // the entry is written from its value. The reference is for changes until the records are
  // next shared.
  Json& change(const std::string& id, HistoryTable table);
  Json& set(const std::string& id, HistoryTable table, Json value);
  // Removes one entry; the record goes as well when it has none left. 1 if there was one.
  std::size_t remove(const std::string& id, HistoryTable table);
  // Removes every entry of a table.
  void clear(HistoryTable table);
  // The whole session, every table at once.
  void erase(const std::string& id);
  void clear();

  std::size_t size() const { return index_.size(); }
  std::size_t count(HistoryTable table) const { return counts_[static_cast<std::size_t>(table)]; }
  // The records in the order they were first added (each a pointer to its record).
  const std::list<std::shared_ptr<OutputSession>>& records() const { return records_; }

  // Loading: the file the kept entries point into, then entries in each table's order.
  void reserve(std::size_t sessions);
  void set_file(FileBytes file) { file_ = std::move(file); }
  const FileBytes& file() const { return file_; }
  // An entry whose member text (key through value, exactly as the writer writes it at its
  // depth) stands at `member` in file(), its value from `value_at` on. The entry is new to
  // the table.
  void add_kept(const std::string& id, HistoryTable table, std::string_view member,
                std::size_t value_at);

  // A table as the object it is written as, every value decoded, in the table's order.
  Json table_json(HistoryTable table) const;
  // The records (in their order) for a rewrite on another thread: pointers to them, which
  // the history never changes from then on. Their kept entries point into file().
  SessionRecords share_records() const;

 private:
  // The record of `id`, added without entries when there is none.
  OutputSession& record(const std::string& id);
  // The entry of `id` in `table`, added (null) when absent.
  SessionEntry& present_entry(const std::string& id, HistoryTable table);
  using Records = std::list<std::shared_ptr<OutputSession>>;
  // The record at `at` for a change: a copy takes its place first when a rewrite shares it.
  OutputSession& own(Records::iterator at);

  Records records_;
  // Keys point into the records' ids; a copy taking a record's place takes its key along.
  std::unordered_map<std::string_view, Records::iterator> index_;
  std::array<std::uint64_t, kHistoryTables> next_place_{};
  std::array<std::size_t, kHistoryTables> counts_{};
  FileBytes file_;
};

}  // namespace sessions
