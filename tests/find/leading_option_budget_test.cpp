// Every start-of-pattern option PCRE2 accepts, alone and behind (*NO_JIT), leaves a search
// within its budget: the options stay as typed, and the callout that holds the search to its
// budget goes behind them. A runaway is refused with SearchBudgetError as the plain pattern
// is, and a pattern that the engine finds in a fraction of the budget, also by its
// interpreter, which (*NO_JIT) asks for, finds the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "find/text_search.hpp"

using namespace find;

// Named: the folder's test files are compiled several to a unit.
namespace leading_option_budget {

// The items of PCRE2 10.42's "start of pattern" list, each in a form it accepts.
const char16_t* const kLeadingOptions[] = {
    u"(*UTF)",
    u"(*UCP)",
    u"(*NO_AUTO_POSSESS)",
    u"(*NO_DOTSTAR_ANCHOR)",
    u"(*NO_JIT)",
    u"(*NO_START_OPT)",
    u"(*NOTEMPTY)",
    u"(*NOTEMPTY_ATSTART)",
    u"(*CR)",
    u"(*LF)",
    u"(*CRLF)",
    u"(*ANYCRLF)",
    u"(*ANY)",
    u"(*NUL)",
    u"(*BSR_ANYCRLF)",
    u"(*BSR_UNICODE)",
    u"(*LIMIT_MATCH=100000)",
    u"(*LIMIT_HEAP=100000)",
    u"(*LIMIT_DEPTH=100000)",
    u"(*LIMIT_RECURSION=100000)",
};

// No option, then each option alone, and behind (*NO_JIT).
std::vector<Text> option_sets() {
  std::vector<Text> out{Text()};
  for (const char16_t* option : kLeadingOptions) {
    out.emplace_back(option);
    out.push_back(Text(u"(*NO_JIT)") + option);
  }
  return out;
}

Text lines(TextView line, int count) {
  Text out;
  for (int i = 0; i < count; ++i) out.append(i ? u"\n" : u"").append(line);
  return out;
}

std::string narrow(TextView text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

constexpr char16_t kPattern[] = u"(\\w+\\s*)+;$";

// Replace All of `text` by each pattern, the patterns run side by side (each search has a budget
// of its own): the result, or none where the search was refused.
std::vector<std::optional<Text>> replaced(const Text& text, const std::vector<Text>& patterns) {
  std::vector<std::optional<Text>> out(patterns.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < patterns.size();) {
      try {
        out[i] = replace_all(text, patterns[i], u"ok;", SearchMode{true, true});
      } catch (const SearchBudgetError&) {
        out[i] = std::nullopt;
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < std::max(2u, std::min(8u, std::thread::hardware_concurrency())); ++i)
    threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  return out;
}

// Each option set in front of `pattern`.
std::vector<Text> behind_each(const std::vector<Text>& sets, TextView pattern) {
  std::vector<Text> out;
  for (const Text& set : sets) out.push_back(set + Text(pattern));
  return out;
}

// Work exponential in each line's length at every start position: six words a line over
// 100,000 lines need more than the budget.
TEST(LeadingOptionBudget, ARunawayIsRefusedWhateverTheLeadingOptions) {
  const Text text = lines(u"cost x1 y2 z3 w4 v5;", 100000) + u"\nend";
  const std::vector<Text> sets = option_sets();
  const std::vector<std::optional<Text>> outcomes = replaced(text, behind_each(sets, kPattern));
  ASSERT_EQ(sets.front(), u"");
  EXPECT_FALSE(outcomes.front()) << "the plain pattern is not refused";
  for (size_t i = 1; i < sets.size(); ++i)
    EXPECT_FALSE(outcomes[i]) << narrow(sets[i]) << " is not refused";
}

// A valid pattern well within the budget: 16,000 lines of four words, the one match the last
// line, found through every option set as the plain pattern finds it.
TEST(LeadingOptionBudget, AValidPatternFindsWhatThePlainOneFinds) {
  const Text text = lines(u"cost x1 y2 z3;", 16000);
  const Text expected = text.substr(0, text.size() - 14) + u"ok;";
  const std::vector<Text> sets = option_sets();
  const std::vector<std::optional<Text>> outcomes = replaced(text, behind_each(sets, kPattern));
  for (size_t i = 0; i < sets.size(); ++i) {
    if (!outcomes[i])
      ADD_FAILURE() << narrow(sets[i]) << " is refused as too much work";
    else
      EXPECT_TRUE(*outcomes[i] == expected) << narrow(sets[i]) << " replaces something else";
  }
}

// A lookahead whose repeat reads to the end of the line from every start position, work the
// engine's match limit does not count, over three lines of 100,000 letters without a digit:
// refused behind every option set, possessive or not, as a runaway is. Unrefused, each took
// 18 to 37 s. Followed by a letter, the same lookaheads over short lines find what the plain
// one finds: each letter of a line that ends in a digit, and the digit.
TEST(LeadingOptionBudget, ALookaheadReadingToTheLineEndIsRefusedWhateverTheLeadingOptions) {
  Text line;
  for (int i = 0; i < 100000; ++i) line += static_cast<char16_t>(u'a' + i * 7 % 26);
  const Text long_lines = line + u"\n" + line + u"\n" + line;
  Text short_lines, expected;
  for (int i = 0; i < 2000; ++i) {
    const Text letters = line.substr(static_cast<size_t>(i), 40);
    short_lines += letters + (i % 2 ? u"1\n" : u"\n");
    if (i % 2) {
      for (int k = 0; k < 41; ++k) expected += u"ok;";
      expected += u"\n";
    } else {
      expected += letters + u"\n";
    }
  }
  const std::vector<Text> sets = option_sets();
  std::vector<Text> lookaheads, letters;
  for (const char16_t* lookahead : {u"(?=[a-z]*[01])", u"(?=[a-z]*+[01])"}) {
    for (const Text& pattern : behind_each(sets, lookahead)) {
      lookaheads.push_back(pattern);
      letters.push_back(pattern + u"\\w");
    }
  }
  const std::vector<std::optional<Text>> refused = replaced(long_lines, lookaheads);
  const std::vector<std::optional<Text>> found = replaced(short_lines, letters);
  for (size_t i = 0; i < lookaheads.size(); ++i) {
    EXPECT_FALSE(refused[i]) << narrow(lookaheads[i]) << " is not refused";
    if (!found[i])
      ADD_FAILURE() << narrow(letters[i]) << " is refused over short lines";
    else
      EXPECT_TRUE(*found[i] == expected) << narrow(letters[i]) << " replaces something else";
  }
}

}  // namespace leading_option_budget
