#include "find/text_search.hpp"

#include "find/replace_template.hpp"

namespace find {

namespace {

// Substitutes up to `limit` hits of the scan (all of them when limit is 0).
Text substitute(TextView text, TextView pattern, TextView replacement, SearchMode mode,
                size_t limit, std::chrono::nanoseconds budget) {
  Pattern compiled(pattern, mode, budget);
  std::optional<ReplaceTemplate> templ;
  if (mode.regex) templ.emplace(replacement, compiled);
  Text out;
  out.reserve(text.size());
  size_t copied = 0, done = 0;
  compiled.scan(text, [&](const Match& m) {
    Span s = m.span();
    out.append(text.substr(copied, s.start - copied));
    if (templ)
      templ->expand(m, text, out);
    else
      out.append(replacement);
    copied = s.end;
    return limit == 0 || ++done < limit;
  });
  out.append(text.substr(copied));
  return out;
}

}  // namespace

// Where the scan of one pattern over one text stands: `current` is one of its matches, and
// `before` the start of the match before it (none for the first).
struct NextSearch::Walk {
  Walk(TextView pattern_text, SearchMode search_mode, uint64_t text_version,
       std::chrono::nanoseconds budget)
      : pattern(pattern_text),
        mode(search_mode),
        version(text_version),
        compiled(pattern_text, search_mode, budget) {}
  Text pattern;
  SearchMode mode;
  uint64_t version;
  Pattern compiled;
  bool started = false;
  std::optional<Span> first;
  std::optional<Span> current;
  std::optional<size_t> before;
};

NextSearch::NextSearch() = default;
NextSearch::~NextSearch() = default;
NextSearch::NextSearch(NextSearch&&) noexcept = default;
NextSearch& NextSearch::operator=(NextSearch&&) noexcept = default;

std::optional<Span> NextSearch::next(TextView text, uint64_t version, size_t start,
                                     TextView pattern, SearchMode mode,
                                     std::chrono::nanoseconds budget) {
  if (pattern.empty()) return std::nullopt;
  if (!mode.regex) {
    Pattern compiled(pattern, mode, budget);
    if (std::optional<Span> hit = compiled.search(text, start)) return hit;
    return start > 0 ? compiled.search(text, 0) : std::nullopt;
  }
  const bool kept = walk_ && version != 0 && walk_->version == version &&
                    walk_->pattern == pattern && walk_->mode.case_sensitive == mode.case_sensitive;
  if (kept) {
    walk_->compiled.restart_budget();
  } else {
    walk_.reset();
    walk_ = std::make_unique<Walk>(pattern, mode, version, budget);
  }
  Walk& w = *walk_;
  if (!w.started) {
    w.first = w.current = w.compiled.following(text, std::nullopt);
    w.started = true;
  }
  if (!w.current) return std::nullopt;  // no match in the whole text
  // The scan only goes forward: from its start again where the base lies before its place.
  if (w.before && *w.before >= start) {
    w.current = w.first;
    w.before.reset();
  }
  while (w.current->start < start) {
    std::optional<Span> following = w.compiled.following(text, w.current);
    if (!following) {  // wrap: the scan's first match, from where the scan starts again
      w.current = w.first;
      w.before.reset();
      return w.first;
    }
    w.before = w.current->start;
    w.current = following;
  }
  return w.current;
}

std::optional<Span> find_next(TextView text, size_t start, TextView pattern, SearchMode mode,
                              std::chrono::nanoseconds budget) {
  return NextSearch().next(text, 0, start, pattern, mode, budget);
}

std::optional<Span> find_prev(TextView text, size_t reference, TextView pattern, SearchMode mode,
                              std::chrono::nanoseconds budget) {
  if (pattern.empty()) return std::nullopt;
  Pattern compiled(pattern, mode, budget);
  std::optional<Span> before, last;
  compiled.scan(text, [&](const Match& m) {
    if (m.span().start < reference) {
      before = m.span();
      return true;
    }
    last = m.span();
    return !before;  // the last hit of the text is needed only for the wrap
  });
  return before ? before : last;
}

Text replace_all(TextView text, TextView pattern, TextView replacement, SearchMode mode,
                 std::chrono::nanoseconds budget) {
  return substitute(text, pattern, replacement, mode, 0, budget);
}

Text replace_first(TextView segment, TextView pattern, TextView replacement, SearchMode mode) {
  return substitute(segment, pattern, replacement, SearchMode{true, mode.case_sensitive}, 1,
                    kSearchBudget);
}

}  // namespace find
