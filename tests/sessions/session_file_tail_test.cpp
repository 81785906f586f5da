// The editors' files found in the last bytes of a session file (no window needed): only a
// top-level member laid out as the window writes it counts, the last of a repeated one wins,
// and anything else leaves the choice to the whole file's reading.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sessions/session_file_tail.hpp"

namespace {

TEST(SessionFileTail, FindsOnlyTheWindowsOwnTopLevelLines) {
  struct Case {
    const char* name;
    std::string tail;
    std::optional<base::Json> model_file;
  };
  const std::string end = ",\n  \"data_file\": null,\n  \"saved_at\": \"2026-01-01T00:00:00Z\"\n}";
  const std::vector<Case> cases = {
      {"written layout", "\"x\"\n  },\n  \"model_file\": \"/w/plan.mod\"" + end,
       base::Json("/w/plan.mod")},
      {"unbound", "}\n  \"model_file\": null" + end, base::Json(nullptr)},
      {"escaped text", "}\n  \"model_file\": \"/w/caf\\u00e9 \\\"1\\\".mod\"" + end,
       base::Json("/w/caf\xC3\xA9 \"1\".mod")},
      {"repeated: the last", "\n  \"model_file\": \"/a.mod\",\n  \"model_file\": \"/b.mod\"" + end,
       base::Json("/b.mod")},
      {"a nested member is not the window's", "{\n    \"model_file\": \"/n.mod\"\n  }" + end,
       std::nullopt},
      {"the line cut off by the end of the tail", "\n  \"model_file\": \"/w/pl", std::nullopt},
      {"a value over several lines", "\n  \"model_file\": {\n    \"a\": 1\n  }" + end,
       std::nullopt},
      {"all on one line", "{\"model_file\": \"/w/plan.mod\", \"data_file\": null}", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sessions::member_in_tail(c.tail, "model_file"), c.model_file);
  }
  EXPECT_EQ(sessions::member_in_tail(cases[0].tail, "data_file"), base::Json(nullptr));
}

}  // namespace
