#pragma once
// Text rules the product's messages depend on: the text form and truth of a value,
// Unicode-aware strip and splitlines, lengths in code points, file name splitting.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace base {

using Json = nlohmann::ordered_json;

// The text form of a value: 12.0 for a whole float, 2 for an int, None, True, 'a' inside
// lists and mappings, the text itself at top level.
std::string str(const Json& value);
// The same, as a value shows inside a list or mapping (texts quoted).
std::string repr(const Json& value);
// A float written the way the product shows numbers (shortest round trip, "12.0", "1e+16").
std::string float_text(double v);

// Truth of a value: false, null, 0, 0.0, "", [], {} are false; everything else is true.
bool truthy(const Json& value);

// Integer conversion of a setting: an int unchanged, a float truncated toward zero, booleans
// as 1 and 0, a text holding a decimal integer parsed; anything else, and any value beyond
// the range of long long, gives nothing.
std::optional<long long> to_int(const Json& value);

// Decodes UTF-8 into code points (invalid bytes become U+FFFD) and encodes them back.
std::u32string decode_utf8(std::string_view s);
std::string encode_utf8(std::u32string_view s);
bool valid_utf8(std::string_view s);

bool is_unicode_space(char32_t c);
bool is_line_boundary(char32_t c);
std::string strip(std::string_view s);
// Removes trailing Unicode white space only (leading white space stays).
std::string rstrip(std::string_view s);
// Splits at every Unicode line boundary (\n, \r, \r\n, \v, \f, \x1c-\x1e, \x85, U+2028,
// U+2029); the boundaries are dropped, and a final boundary starts no empty line.
std::vector<std::string> splitlines(std::string_view s);
// Number of code points.
size_t length(std::string_view s);
// Offset in Tk characters (code points, with characters outside the BMP counting two).
size_t tk_length(std::string_view s);

// Last path component ("a/b.mod" -> "b.mod").
std::string basename(std::string_view path);
// Splits off the extension of the last component; leading dots do not start one.
std::pair<std::string, std::string> splitext(std::string_view path);

// Removes trailing "\n" characters.
std::string rstrip_newlines(std::string_view s);

bool starts_with(std::string_view s, std::string_view prefix);
std::string lower(std::string_view s);  // ASCII letters only

}  // namespace base
