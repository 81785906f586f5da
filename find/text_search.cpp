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

std::optional<Span> find_next(TextView text, size_t start, TextView pattern, SearchMode mode,
                              std::chrono::nanoseconds budget) {
  if (pattern.empty()) return std::nullopt;
  Pattern compiled(pattern, mode, budget);
  if (std::optional<Span> hit = compiled.search(text, start)) return hit;
  return start > 0 ? compiled.search(text, 0) : std::nullopt;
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
