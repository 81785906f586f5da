#pragma once
// A search pattern over an editor's text held in UTF-16 code units, the unit in which Tk 8.6
// counts characters, so every offset here is one the text widget understands. A regular
// expression is read in Python's dialect as PCRE2 (16-bit, Unicode classes and case folding)
// reads it; a literal pattern matches only itself. The scan of a text is Python's: one pass
// from the left, matches never overlap, and an empty match is allowed anywhere except where
// the previous match was empty too. All the matching one Pattern does shares one budget of
// the engine's own work units, so a runaway pattern ends in a SearchBudgetError instead of a
// frozen window, and the same pattern on the same text gives the same outcome at any load.
#include <cstddef>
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

// An invalid pattern or template, or a search that ran past its budget.
class PatternError : public base::Error {
 public:
  explicit PatternError(const std::string& message) : base::Error("PatternError", message) {}

 protected:
  PatternError(std::string kind, const std::string& message)
      : base::Error(std::move(kind), message) {}
};

// A valid pattern whose search needed more work on the text than one search may take.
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

// One match as the scan reports it: group 0 is the whole match; a group that took no part in
// it has no span. Valid only inside the callback that receives it.
class Match {
 public:
  Match(const size_t* ovector, size_t set_pairs) : ovector_(ovector), set_pairs_(set_pairs) {}
  Span span() const { return {ovector_[0], ovector_[1]}; }
  std::optional<Span> group(size_t n) const;

 private:
  const size_t* ovector_;
  size_t set_pairs_;
};

class Pattern {
 public:
  Pattern(TextView pattern, SearchMode mode);  // throws PatternError
  ~Pattern();
  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;

  // Capturing groups of the pattern, group 0 not counted.
  size_t group_count() const;
  // The number of the group of that name; none when the pattern has no such group.
  std::optional<size_t> group_number(TextView name) const;

  // The first occurrence that starts at or after `from`, wherever earlier ones end.
  std::optional<Span> search(TextView text, size_t from) const;
  // Calls `visit` for each match of the scan, in text order, until it returns false.
  void scan(TextView text, const std::function<bool(const Match&)>& visit) const;
  // The first match of the scan.
  std::optional<Span> first(TextView text) const;

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace find
