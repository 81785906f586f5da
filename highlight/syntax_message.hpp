#pragma once
// The texts of the syntax check: the message a pass records for a lexer or parser error, and
// how the status bar shortens it and tells whether it names a given line.
#include <optional>
#include <string>
#include <string_view>

namespace highlight {

// prefix ("Lexer Error on line " or "Parser Error on line "), the line, ": ", then the first
// line of `error_text` (every Unicode line boundary ends it); "Unknown syntax error" stands
// for an empty text.
std::string syntax_error_message(std::string_view prefix, long line, std::string_view error_text);

// The message without its hint: surrounding white space removed, then everything from the
// first " Hint:" on (or, when there is none, from the first line break followed by "Hint:").
// None and the empty text come back unchanged.
std::optional<std::string> strip_hint(const std::optional<std::string>& message);

// Whether `message` names line `line` as "line " and that number, not followed by another
// digit (so "line 12" does not name line 1).
bool names_line(std::string_view message, long line);

}  // namespace highlight
