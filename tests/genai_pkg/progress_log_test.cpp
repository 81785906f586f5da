// Forwarding a method module's log channel into a request's progress while its call runs.
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/log.hpp"
#include "external/progress_log_handler.hpp"

namespace {

const char* kChannel = "velda.genai.velda_standard";

// The callback captures `this`, so a Collected must outlive every attachment or handler that holds
// its function; each test declares it first.
struct Collected {
  std::vector<std::string> lines;
  ProgressFn fn() {
    return [this](const std::string& t) { lines.push_back(t); };
  }
};

}  // namespace

TEST(ProgressLog, RecordsArriveWithArgumentsAndExceptionText) {
  Collected got;
  ProgressLogAttachment attach(kChannel, true, got.fn());
  base::log::Logger& log = base::log::get(kChannel);
  // `%s` placeholders take the arguments in order, and `%%` becomes a single `%`.
  log.debug("call %s took %s s (100%%)", {"openai", "1.5"});
  // The exception text is appended to the message after a newline.
  log.log(base::log::ERROR, "request failed", {},
          "Traceback (most recent call last):\n  in ask\nProviderError: OpenAI: HTTP 500");
  // With no arguments the message is forwarded unformatted, `%s` included.
  log.info("no placeholders %s here");
  ASSERT_EQ(got.lines.size(), 3u);
  EXPECT_EQ(got.lines[0], "call openai took 1.5 s (100%)");
  EXPECT_EQ(got.lines[1],
            "request failed\nTraceback (most recent call last):\n  in ask\nProviderError: OpenAI: "
            "HTTP 500");
  EXPECT_EQ(got.lines[2], "no placeholders %s here");
}

TEST(ProgressLog, AMessageThatCannotBeFormattedLeavesEmit) {
  Collected got;
  ProgressLogHandler handler(got.fn());
  // One placeholder with two arguments cannot be formatted: `emit` throws ValueError and forwards
  // nothing.
  base::log::Record record{kChannel, base::log::DEBUG, "only %s", {"a", "b"}, ""};
  EXPECT_THROW(handler.emit(record), base::ValueError);
  EXPECT_TRUE(got.lines.empty());
}

TEST(ProgressLog, TheChannelsOwnLevelComesBackUnsetOrSet) {
  base::log::Logger& log = base::log::get(kChannel);
  // Runs once with the level unset and once with it at INFO. The attachment raises the channel to
  // DEBUG while attached, and detaching puts back exactly what it found.
  for (std::optional<int> before : {std::optional<int>(), std::optional<int>(base::log::INFO)}) {
    log.set_level(before);
    Collected got;
    {
      ProgressLogAttachment attach(kChannel, true, got.fn());
      EXPECT_EQ(log.level(), std::optional<int>(base::log::DEBUG));
      log.debug("inside");
    }
    EXPECT_EQ(log.level(), before);
    // After the detach the warning reaches no one, so the collected lines hold only "inside".
    log.warning("after detach");
    EXPECT_EQ(got.lines, std::vector<std::string>{"inside"});
  }
  log.set_level(std::nullopt);
}

TEST(ProgressLog, WithTheSettingOffNothingIsAttachedAndTheLevelIsUntouched) {
  base::log::Logger& log = base::log::get(kChannel);
  log.set_level(base::log::ERROR);
  Collected got;
  {
    // With the setting off, nothing is attached, and the channel keeps its ERROR level throughout.
    ProgressLogAttachment attach(kChannel, false, got.fn());
    EXPECT_FALSE(attach.attached());
    EXPECT_EQ(log.level(), std::optional<int>(base::log::ERROR));
    log.error("not forwarded");
  }
  EXPECT_TRUE(got.lines.empty());
  EXPECT_EQ(log.level(), std::optional<int>(base::log::ERROR));
  log.set_level(std::nullopt);
}

TEST(ProgressLog, TwoRunsEachForwardToTheirOwnProgressAndDetachOnTheirOwn) {
  base::log::Logger& log = base::log::get(kChannel);
  Collected first, second;
  auto a = std::make_unique<ProgressLogAttachment>(kChannel, true, first.fn());
  // `b` is created while `a` holds the channel at DEBUG, so DEBUG is the level `b` records as
  // found.
  auto b = std::make_unique<ProgressLogAttachment>(kChannel, true, second.fn());
  log.debug("both");
  a->detach();  // puts back the unset level that a found
  a->detach();  // a second detach does nothing
  EXPECT_EQ(log.level(), std::nullopt);
  log.warning("second only");
  b.reset();
  EXPECT_EQ(first.lines, std::vector<std::string>{"both"});
  EXPECT_EQ(second.lines, (std::vector<std::string>{"both", "second only"}));
  EXPECT_EQ(log.level(), std::optional<int>(base::log::DEBUG)) << "b restores what it found";
  // Each test that changes the channel's level resets it at the end so that the next test starts
  // unset.
  log.set_level(std::nullopt);
}
