#pragma once
// A search pattern over an editor's text held in UTF-16 code units, the unit in which Tk 8.6
// counts characters, so every offset here is one the text widget understands. A regular
// expression is read in Python's dialect as PCRE2 (16-bit, Unicode classes and case folding)
// reads it; a literal pattern matches only itself. The scan of a text is one left-to-right
// pass of the engine: a call from the text's start, then one from each match's end, which
// after an empty match asks for no empty match at its start (an unanchored call, which the
// compiled matcher takes). The engine's start-up optimisations, verbs and anchoring are then
// its own, and so are the matches. All the matching one Pattern does shares one budget of its
// thread's CPU time, looked at between the engine's calls (a call covers a run of start
// positions that stays short where each position costs much) and, where one start position
// needs more than a few of the engine's steps, from inside the call by a callout before each
// item of the pattern, so a runaway pattern ends in a SearchBudgetError instead of a frozen
// window, whatever its shape and whatever other programs the machine runs.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"

namespace find {

using Text = std::u16string;
using TextView = std::u16string_view;

struct SearchMode {
  bool regex = false;           // false: the pattern is literal text
  bool case_sensitive = false;  // false: case is ignored
};

// The CPU time of its own thread that one search may spend. Past it the search ends, however
// far it got: a user who waits longer for a Next than this has a pattern that needs rework.
inline constexpr std::chrono::milliseconds kSearchBudget{1500};

// The engine's own limits for each start position it tries (the budget above holds for the
// whole search): its count of backtracking steps (the most a search lets one position take), the
// nesting of backtracking and the memory of the interpreter, and the stack of the compiled matcher.
// Ten million steps take 20 to 50 ms with the compiled matcher and some 150 ms with the
// interpreter.
inline constexpr uint32_t kMatchLimit = 10'000'000;
inline constexpr uint32_t kDepthLimit = 200'000;
inline constexpr uint32_t kHeapLimitKiB = 64 * 1024;
inline constexpr size_t kJitStackMax = 8 * 1024 * 1024;

// An invalid pattern or template, or a search that ran past its budget.
class PatternError : public base::Error {
 public:
  explicit PatternError(const std::string& message) : base::Error("PatternError", message) {}

 protected:
  PatternError(std::string kind, const std::string& message)
      : base::Error(std::move(kind), message) {}
};

// A valid pattern whose search needed more than one search may spend on the text.
class SearchBudgetError : public PatternError {
 public:
  explicit SearchBudgetError(const std::string& message)
      : PatternError("SearchBudgetError", message) {}
};

struct Span {
  size_t start = 0;
  size_t end = 0;
  bool operator==(const Span&) const = default;
};

class Pattern;

// One match as the scan reports it: group 0 is the whole match; a group that took no part in
// it has no span. Valid only inside the callback that receives it.
class Match {
 public:
  Span span() const;
  std::optional<Span> group(size_t n) const;  // throws SearchBudgetError past the budget

 private:
  friend class Pattern;
  explicit Match(const Pattern& pattern) : pattern_(pattern) {}
  const Pattern& pattern_;
};

class Pattern {
 public:
  // Throws PatternError. The budget's clock starts here.
  Pattern(TextView pattern, SearchMode mode, std::chrono::nanoseconds budget = kSearchBudget);
  ~Pattern();
  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;

  // Capturing groups of the pattern, group 0 not counted.
  size_t group_count() const;
  // The number of the group of that name; none when the pattern has no such group.
  std::optional<size_t> group_number(TextView name) const;

  // The match of one call of the engine from `from` (the first occurrence that starts there
  // or later, wherever earlier ones end).
  std::optional<Span> search(TextView text, size_t from) const;
  // The match of the scan that follows `after`, which is one of its matches; with none, the
  // scan's first match: one step of the scan.
  std::optional<Span> following(TextView text, std::optional<Span> after) const;
  // Calls `visit` for each match of the scan, in text order, until it returns false.
  void scan(TextView text, const std::function<bool(const Match&)>& visit) const;
  // The first match of the scan.
  std::optional<Span> first(TextView text) const;
  // Gives the searches from now on a budget of their own, as a new Pattern has.
  void restart_budget();

 private:
  friend class Match;
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace find
