// When an auto-hiding scrollbar shows and hides, without widgets.
#include <gtest/gtest.h>

#include "look/autohide_rule.hpp"

namespace {

// Reading the table, only a range short of 0..1 at either end needs the bar: a first above 0 or a
// last below 1. A range that overshoots, such as -0.1 to 1.2, does not need it. Every input that
// is empty, padded or not wholly numeric expects false.
TEST(AutohideRule, NeededUnlessTheWholeContentIsInView) {
  struct Case {
    const char *first, *last;
    bool needed;
  };
  const std::vector<Case> cases = {
      {"0.0", "1.0", false}, {"0", "1", false},       {"-0.1", "1.2", false}, {"0.0", "0.5", true},
      {"0.2", "1.0", true},  {"0.2", "0.8", true},    {"abc", "1.0", false},  {"0.0", "", false},
      {"", "", false},       {" 0.0 ", "1.0", false}, {"0.0x", "1.0", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(look::scrollbar_needed(c.first, c.last), c.needed) << c.first << " " << c.last;
}

// Trace from the shown state: 0..1 asks to hide (false) and its repeat asks nothing. 0.0–0.5 asks
// to show (true), and the partial views after it ask nothing. "abc" counts as not needed and hides
// (false), "0","1" asks nothing, and 0.0–0.9 shows (true).
TEST(AutohideRule, FlipsOnlyOnAChange) {
  look::AutohideState state;
  EXPECT_TRUE(state.visible());  // counted as shown when bound
  std::vector<bool> flips;
  const std::pair<const char*, const char*> views[] = {
      {"0.0", "1.0"}, {"0.0", "1.0"}, {"0.0", "0.5"}, {"0.1", "0.6"},
      {"0.5", "1.0"}, {"abc", "x"},   {"0", "1"},     {"0.0", "0.9"}};
  for (auto [first, last] : views) {
    if (auto flip = state.flip_for(first, last)) {
      flips.push_back(*flip);
      state.set_visible(*flip);
    }
  }
  EXPECT_EQ(flips, (std::vector<bool>{false, true, false, true}));
}

// Without set_visible the state still counts as shown, so the same full view asks to hide a second
// time; only the caller's report settles a flip.
TEST(AutohideRule, AFlipNotCarriedOutIsAskedForAgain) {
  look::AutohideState state;
  ASSERT_EQ(state.flip_for("0", "1"), std::optional<bool>(false));
  EXPECT_EQ(state.flip_for("0", "1"), std::optional<bool>(false));
}

}  // namespace
