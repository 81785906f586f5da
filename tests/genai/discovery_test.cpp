// The start-up discovery against the fake provider on 127.0.0.1: the menu fills from real
// HTTP listings, and a listing that hangs is cut off by the package's limits.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/genai/genai_fixture.hpp"
#include "tests/support/fake_provider.hpp"
#include "velda/genai/transfers.hpp"

namespace {

using genai_test::GenaiTest;

class Discovery : public GenaiTest {
 protected:
  Discovery() { build_in_setup_ = false; }
  void SetUp() override {
    GenaiTest::SetUp();
    saved_ = velda::genai::timeouts();
  }
  void TearDown() override {
    GenaiTest::TearDown();
    velda::genai::set_timeouts(saved_);
  }
  velda::genai::Timeouts saved_;
  fake::FakeProvider provider_;
};

TEST_F(Discovery, MenuFillsFromTheProvidersListings) {
  provider_.set_openai_models({"gpt-b", "gpt-a"});
  provider_.set_gemini_models({{"gem-pro", true}, {"embed", false}, {"gem-flash", true}});
  provider_.set_ollama_models({"llama3"});
  fake::FakeEnvironment env(provider_);
  make_window();
  wait_for_discovery();
  auto all = genai_entries();
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 3),
            (std::vector<std::string>{"OpenAI >", "Gemini >", "Ollama >"}));
  EXPECT_EQ(labels(cascade("OpenAI")), (std::vector<std::string>{"gpt-a", "gpt-b"}));
  EXPECT_EQ(labels(cascade("Gemini")), (std::vector<std::string>{"gem-flash", "gem-pro"}));
  EXPECT_EQ(labels(cascade("Ollama")), (std::vector<std::string>{"llama3"}));
  // Nothing saved: the first model as OpenAI listed it.
  EXPECT_EQ(win().genai_provider.value_or("") + "|" + win().genai_model.value_or(""),
            "openai|gpt-b");
  EXPECT_EQ(saved_selection(), "openai|gpt-b");
}

TEST_F(Discovery, AHangingListingEndsAtThePackagesLimitAndTheOthersStillCount) {
  velda::genai::set_timeouts({.connect_ms = 2000, .listing_ms = 300, .generation_ms = 300});
  provider_.set_openai_models({"gpt-a"});
  provider_.set_ollama_models({"llama3"});
  provider_.push_raw({.status = 200, .body = R"({"data": []})", .delay_ms = 20000});
  fake::FakeEnvironment env(provider_);
  const auto started = std::chrono::steady_clock::now();
  make_window();
  wait_for_discovery();
  // Well short of the listing's 20 s hang, with room for a window that starts slowly on a
  // loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_EQ(genai_entries().front(), "Ollama >") << "the hanging OpenAI listing counts as empty";
  EXPECT_EQ(win().genai_provider.value_or(""), "ollama");
}

}  // namespace
