/*
 * Tests base::carry_on, which runs a step and returns whether it finished. A step that throws
 * gives false and one DEBUG record on the named channel, "passed over: " then the error's kind and
 * message. A finished step gives true and logs nothing, and a throwing log handler never reaches
 * the caller. Captured collects the records for its lifetime.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "base/carry_on.hpp"
#include "base/error.hpp"
#include "base/log.hpp"

namespace {

// Records what reaches a channel at DEBUG while it lives; restores the channel after.
class Captured {
 public:
  // The level is lowered to DEBUG so the record carry_on writes passes the channel's filter; the
  // old level is kept to be put back.
  explicit Captured(const std::string& channel) : log_(base::log::get(channel)) {
    old_level_ = log_.level();
    log_.set_level(base::log::DEBUG);
    id_ = log_.add_handler([this](const base::log::Record& r) { records.push_back(r); });
  }
  ~Captured() {
    log_.remove_handler(id_);
    log_.set_level(old_level_);
  }
  std::vector<base::log::Record> records;

 private:
  base::log::Logger& log_;
  std::optional<int> old_level_;
  int id_ = 0;
};

TEST(CarryOn, AFailureIsLoggedAtDebugWithItsKindAndMessageAndTheCallerGoesOn) {
  struct Case {
    std::function<void()> step;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {[] { throw base::IOError("disk full"); }, "passed over: IOError: disk full"},
      {[] { throw std::runtime_error("bad index"); }, "passed over: Exception: bad index"},
  };
  // Each case gets a fresh Captured, so each case must log exactly one record of its own.
  for (const auto& c : cases) {
    Captured got("test.carry_on");
    EXPECT_FALSE(base::carry_on("test.carry_on", c.step));
    ASSERT_EQ(got.records.size(), 1u);
    EXPECT_EQ(got.records[0].level, base::log::DEBUG);
    EXPECT_EQ(got.records[0].channel, "test.carry_on");
    EXPECT_EQ(got.records[0].get_message(), c.logged);
  }
}

TEST(CarryOn, AStepThatFinishesLogsNothing) {
  Captured got("test.carry_on");
  int ran = 0;
  EXPECT_TRUE(base::carry_on("test.carry_on", [&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(got.records.empty());
}

TEST(CarryOn, AHandlerThatThrowsDoesNotFailTheCaller) {
  auto& log = base::log::get("test.carry_on.throwing");
  log.set_level(base::log::DEBUG);
  // This handler throws on the record carry_on logs; the test needs only that carry_on returns
  // false instead of letting that exception out.
  const int id = log.add_handler([](const base::log::Record&) { throw std::runtime_error("x"); });
  EXPECT_FALSE(base::carry_on("test.carry_on.throwing", [] { throw base::IOError("gone"); }));
  log.remove_handler(id);
  log.set_level(std::nullopt);
}

}  // namespace
