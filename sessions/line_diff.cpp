// Line comparison built on the shortest edit script of dtl, with each changed block
// regrouped so that its removed lines precede its added lines.
#include "sessions/line_diff.hpp"

#include <dtl/dtl.hpp>

#include "base/text.hpp"

namespace sessions {

std::vector<DiffLine> diff_lines(const std::vector<std::string>& original,
                                 const std::vector<std::string>& revised) {
  dtl::Diff<std::string, std::vector<std::string>> diff(original, revised);
  diff.compose();
  std::vector<DiffLine> out;
  out.reserve(original.size() + revised.size());
  std::vector<DiffLine> added;  // held back until the changed block ends
  auto flush_added = [&] {
    for (auto& line : added) out.push_back(std::move(line));
    added.clear();
  };
  for (const auto& [line, info] : diff.getSes().getSequence()) {
    switch (info.type) {
      case dtl::SES_COMMON:
        flush_added();
        out.push_back({LineCode::Common, line});
        break;
      case dtl::SES_DELETE:
        out.push_back({LineCode::Removed, line});
        break;
      case dtl::SES_ADD:
        added.push_back({LineCode::Added, line});
        break;
    }
  }
  flush_added();
  return out;
}

std::vector<DiffLine> diff_texts(std::string_view original, std::string_view revised) {
  return diff_lines(base::splitlines(original), base::splitlines(revised));
}

const char* code_mark(LineCode code) {
  switch (code) {
    case LineCode::Removed:
      return "- ";
    case LineCode::Added:
      return "+ ";
    case LineCode::Common:
      break;
  }
  return "  ";
}

}  // namespace sessions
