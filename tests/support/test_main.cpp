// The main of every test program: GoogleTest's, with each test started in the provider
// environment of provider_environment.hpp.
#include <gtest/gtest.h>

#include "tests/support/provider_environment.hpp"

namespace {

class StartsWithoutProviders : public ::testing::EmptyTestEventListener {
 public:
  explicit StartsWithoutProviders(const corvane_test::ProviderEnvironment& environment)
      : environment_(environment) {}
  // Runs before the test's fixture is made, so a fixture's own environment comes on top.
  void OnTestStart(const ::testing::TestInfo&) override { environment_.apply(); }

 private:
  const corvane_test::ProviderEnvironment& environment_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const corvane_test::ProviderEnvironment environment;
  // The listeners list takes ownership.
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartsWithoutProviders(environment));
  return RUN_ALL_TESTS();
}
