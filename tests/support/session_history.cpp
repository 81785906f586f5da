/*
 * Builds the text of a session file with `count` finished solve sessions, each holding a generated
 * solve report and snapshots of the transport example's model and data. Ids and stamps are made
 * first, newest first. The per-session tables are then filled oldest first, and the whole state
 * goes to the session rules' file writer.
 */
#include "tests/support/session_history.hpp"

#include <cstdio>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "sessions/session_rules.hpp"

namespace corvane_test {
namespace {

std::string example(const char* name) {
  return base::read_file(std::string(CORVANE_SOURCE_DIR) + "/examples/" + name);
}

// A solve report as the window writes it for the transport example.
std::string solve_report(int n) {
  std::string out = "Solve: Solving model...\n\nSolver: scipy\n\nStatus: optimal\n";
  // The objective and the six ship values vary with `n` so that reports differ; for n = 5 the
  // objective is 1005.0 and ship[2][3] is (5 + 6) % 40 = 11.0.
  out += "Objective: " + std::to_string(1000 + n % 997) + ".0\nSolution:\n";
  for (int p = 1; p <= 2; ++p)
    for (int m = 1; m <= 3; ++m)
      out += "  ship[" + std::to_string(p) + "][" + std::to_string(m) +
             "]: " + std::to_string((n + p * m) % 40) + ".0\n";
  out +=
      "\nSolver Statistics (from 'stats' field):\n  variables: 6\n  constraints: 5\n"
      "  nonzeros: 12\n  time_seconds: 0.0042\nMessage: Optimal solution found.\n";
  return out;
}

}  // namespace

std::string session_history_text(int count) {
  const std::string model = example("transport.mod");
  const std::string data = example("transport.dat");
  Json sessions = Json::object(), display = Json::object(), labels = Json::object(),
       stamps = Json::object(), artifacts = Json::object();
  Json ids = Json::array();
  // Counting `i` down puts the largest `i`, which has the latest stamp, first in `ids`.
  for (int i = count - 1; i >= 0; --i) {
    // One session a second from 1 June 2025 on; unique ids and row texts.
    int day = i / 86400, second = i % 86400;
    char stamp[32], id[40];
    std::snprintf(stamp, sizeof stamp, "2025-06-%02d %02d:%02d:%02d", 1 + day % 28, second / 3600,
                  second / 60 % 60, second % 60);
    // The id is the stamp plus a six-digit suffix, so its first 19 characters are the stamp again.
    std::snprintf(id, sizeof id, "%s.%06d", stamp, (i * 7919) % 1000000);
    ids.push_back(id);
  }
  // The tables hold their entries in the order they were added: oldest first.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const std::string id = *it;
    const std::string stamp = id.substr(0, 19);
    // `n` runs from `count` for the oldest session down to 1 for the newest; with count = 3 the
    // reports get 3, 2, 1 in that order.
    int n = static_cast<int>(ids.size() - (it - ids.rbegin()));
    base::append_member(sessions, id, solve_report(n));
    base::append_member(display, id, stamp + " \u2022 Solve");
    base::append_member(labels, id, "Solve");
    base::append_member(stamps, id, stamp);
    base::append_member(artifacts, id, Json{{"model_text", model}, {"data_text", data}});
  }
  Json state = Json::object();
  state["output_sessions"] = std::move(sessions);
  state["output_session_ids"] = ids;
  state["output_session_display"] = std::move(display);
  state["output_session_label"] = std::move(labels);
  state["output_session_timestamp"] = std::move(stamps);
  state["output_session_artifacts"] = std::move(artifacts);
  // With `count` zero `ids` is empty, so both the current and the viewed id are null.
  state["current_output_session_id"] = count ? ids.front() : Json();
  state["viewing_output_session_id"] = count ? ids.front() : Json();
  state["model_file"] = nullptr;
  state["data_file"] = nullptr;
  state["saved_at"] = "2025-06-02T00:00:00+00:00";
  return sessions::session_file_text(state);
}

}  // namespace corvane_test
