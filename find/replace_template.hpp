#pragma once
// A replacement template in Python's syntax, checked against its pattern once and then
// expanded for each match. "\1" to "\99" and "\g<n>" or "\g<name>" refer to a group (a
// group that took no part gives nothing); "\0" and three-digit octal escapes give a
// character; "\a \b \f \n \r \t \v \\" give their characters; a backslash before any other
// character that is not an ASCII letter stays as it is. A reference to a group the pattern
// lacks, an unknown letter escape or a lone final backslash make the template invalid.
#include <variant>
#include <vector>

#include "find/text_pattern.hpp"

namespace find {

class ReplaceTemplate {
 public:
  // Throws PatternError for an invalid template.
  ReplaceTemplate(TextView source, const Pattern& pattern);
  // Appends the expansion for `match`, a match found in `subject`.
  void expand(const Match& match, TextView subject, Text& out) const;

 private:
  using Piece = std::variant<Text, size_t>;  // literal text, or a group number
  std::vector<Piece> pieces_;
};

}  // namespace find
