// The history's records without a window: one record per session across the five tables,
// each table's own order, and kept entries written back as their bytes until changed.
#include "sessions/output_history.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json_write.hpp"
#include "sessions/history_table_view.hpp"

namespace {

using base::Json;
using sessions::HistoryTable;
using sessions::HistoryTableView;
using sessions::OutputHistory;

constexpr HistoryTable kTables[] = {HistoryTable::output, HistoryTable::display,
                                    HistoryTable::label, HistoryTable::timestamp,
                                    HistoryTable::artifacts};

// A table of `history` as the session file writes it, as a member value at depth 1.
std::string written(const OutputHistory& history, HistoryTable table) {
  std::string text;
  std::string pending;
  sessions::write_history_table(history.share_records(), table, 1, pending,
                                [&](std::string_view piece) { text += piece; });
  return text + pending;
}

// An object as the session file writes it as a member value at depth 1.
std::string written(const Json& object) {
  std::string text;
  base::append_json(text, object, 2, 1);
  return text;
}

TEST(OutputHistory, ASessionIsOneRecordThatLeavesEveryTableAtOnce) {
  OutputHistory history;
  for (const char* id : {"a", "b"})
    for (HistoryTable table : kTables) history.set(id, table, std::string(id) + "-value");
  ASSERT_EQ(history.size(), 2u);
  history.erase("a");
  EXPECT_EQ(history.size(), 1u);
  for (HistoryTable table : kTables) {
    HistoryTableView view(history, table);
    EXPECT_FALSE(view.contains("a")) << sessions::history_table_name(table);
    EXPECT_EQ(view.size(), 1u);
    EXPECT_EQ(view.json(), (Json{{"b", "b-value"}}));
  }

  // An entry removed from one table leaves the others; the last one takes the record along.
  HistoryTableView label(history, HistoryTable::label);
  EXPECT_EQ(label.erase("b"), 1u);
  EXPECT_EQ(label.erase("b"), 0u);
  EXPECT_TRUE(history.contains("b"));
  for (HistoryTable table : {HistoryTable::output, HistoryTable::display, HistoryTable::timestamp,
                             HistoryTable::artifacts})
    history.remove("b", table);
  EXPECT_FALSE(history.contains("b"));
  EXPECT_EQ(history.size(), 0u);
  for (HistoryTable table : kTables) EXPECT_TRUE(HistoryTableView(history, table).empty());
}

TEST(OutputHistory, EachTableKeepsItsOwnOrderAsAnObjectWould) {
  // Each step is done on the view and on an object; the two must read and write alike.
  struct Step {
    const char* name;
    HistoryTable table;
    const char* id;
    const char* value;  // nullptr: the entry is removed
  };
  const std::vector<Step> steps = {
      {"sessions in creation order", HistoryTable::output, "s1", "one"},
      {"", HistoryTable::output, "s2", "two"},
      {"labels listed the other way round", HistoryTable::label, "s2", "L2"},
      {"", HistoryTable::label, "s1", "L1"},
      {"an id in one table only", HistoryTable::timestamp, "s9", "T9"},
      {"a change keeps the place", HistoryTable::output, "s1", "one again"},
      {"removed then added: the end", HistoryTable::output, "s1", nullptr},
      {"", HistoryTable::output, "s1", "back"},
      {"a table emptied and refilled", HistoryTable::label, "s1", nullptr},
      {"", HistoryTable::label, "s2", nullptr},
      {"", HistoryTable::label, "s3", "L3"},
      {"a session with no entry left is gone", HistoryTable::timestamp, "s9", nullptr},
      {"", HistoryTable::output, "s9", "nine"},
  };
  OutputHistory history;
  Json objects = Json::object();
  for (HistoryTable table : kTables) objects[sessions::history_table_name(table)] = Json::object();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Json& object = objects[sessions::history_table_name(step.table)];
    HistoryTableView view(history, step.table);
    if (step.value) {
      view[step.id] = step.value;
      object[step.id] = step.value;
    } else {
      EXPECT_EQ(view.erase(step.id), object.erase(step.id));
    }
    for (HistoryTable table : kTables) {
      const Json& expected = objects[sessions::history_table_name(table)];
      EXPECT_EQ(HistoryTableView(history, table).dump(), expected.dump());
      EXPECT_EQ(written(history, table), written(expected));
    }
  }
  // Assigning an object replaces the table's entries, in the object's order.
  HistoryTableView(history, HistoryTable::display) = Json{{"z", "Z"}, {"s2", "D2"}};
  EXPECT_EQ(HistoryTableView(history, HistoryTable::display).dump(),
            Json({{"z", "Z"}, {"s2", "D2"}}).dump());
}

TEST(OutputHistory, KeptEntriesAreWrittenAsTheirBytesUntilChanged) {
  // Members as the writer leaves them at depth 1, one spelled with an escape the writer
  // would not use: copied as it is while unchanged.
  const std::vector<std::pair<const char*, std::string>> members = {
      {"a", "\"a\": \"A\\/1\""}, {"b", "\"b\": \"B\""}, {"c", "\"c\": \"C\""}};
  std::string text;
  std::vector<std::size_t> at;
  for (const auto& [id, member] : members) {
    text += text.empty() ? "    " : ",\n    ";
    at.push_back(text.size());
    text += member;
  }
  auto file = std::make_shared<const std::string>(text);
  OutputHistory history;
  history.set_file(file);
  for (std::size_t i = 0; i < members.size(); ++i)
    history.add_kept(members[i].first, HistoryTable::output,
                     std::string_view(*file).substr(at[i], members[i].second.size()), 5);
  EXPECT_EQ(written(history, HistoryTable::output), "{\n" + *file + "\n  }");
  // Reading decodes without counting as a change.
  EXPECT_EQ(*history.value("a", HistoryTable::output), "A/1");
  EXPECT_EQ(written(history, HistoryTable::output), "{\n" + *file + "\n  }");

  HistoryTableView(history, HistoryTable::output)["b"] = "new";
  EXPECT_EQ(written(history, HistoryTable::output),
            "{\n    \"a\": \"A\\/1\",\n    \"b\": \"new\",\n    \"c\": \"C\"\n  }");
  history.erase("a");
  EXPECT_EQ(written(history, HistoryTable::output),
            "{\n    \"b\": \"new\",\n    \"c\": \"C\"\n  }");
}

}  // namespace
