// The session file's writer thread: order, coalescing and waiting, without a window.
#include "sessions/session_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

TEST(SessionWriter, WritesInOrderReplacesWaitingStatesAndWaitsForTheLast) {
  std::vector<int> written;  // touched by the writer thread only until wait() returns
  {
    sessions::SessionWriter writer(
        [&](const std::string& path, const sessions::SessionState& state) {
          EXPECT_EQ(path, "f");
          std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a slow disk
          written.push_back(state.members.get<int>());
        });
    for (int i = 1; i <= 200; ++i) writer.submit("f", {base::Json(i), {}, {}});
    writer.wait();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), 200);
    EXPECT_LT(written.size(), 200u);  // states that never started were replaced
    for (size_t i = 1; i < written.size(); ++i) EXPECT_LT(written[i - 1], written[i]);
    writer.submit("f", {base::Json(201), {}, {}});
  }  // the destructor finishes the last state handed over
  EXPECT_EQ(written.back(), 201);
}
