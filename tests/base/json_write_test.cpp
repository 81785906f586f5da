/*
 * Checks base::dump_json against the Json library's own dump, which replaces bad UTF-8, for eight
 * values at four indents each. The fast writer must match every byte of escaping, number form and
 * layout.
 */
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "base/json_write.hpp"

// The fast writer gives the library's own text, byte for byte, whatever the value holds.
TEST(JsonWrite, GivesTheLibrarysOwnTextForEveryKindOfValue) {
  base::Json mixed = base::parse_json(
      R"({"b": 1, "a": [1.5, "x", null, true, false, {"z": 0, "y": -2}, [], {}, [[]]],)"
      R"( "big": 18446744073709551615, "neg": -9223372036854775808, "f": [1e300, -0.0, 0.1, 12.0],)"
      R"( "deep": {"k": {"l": [1, {"m": "n"}]}}})");
  base::append_member(mixed, "controls", std::string("\x01\x1f\b\f\n\r\t\"\\/\x7f end", 15));
  base::append_member(mixed, "unicode", "caf\u00e9 \u2022 \U0001F600 \u2028");
  // The literal is split after \xff so that the following b is not read as another hex digit of
  // that escape.
  base::append_member(mixed, "bad utf-8",
                      "a\xff"
                      "b\xc3(\xed\xa0\x80\xf4\x90\x80\x80 \xe2\x82");
  // Built with an explicit length of 4 so that the leading NUL byte is kept.
  base::append_member(mixed, "key \"\x02\xfe", std::string("\0nul", 4));
  const base::Json values[] = {
      mixed,
      base::Json(),
      base::Json::object(),
      base::Json::array(),
      base::Json("plain"),
      base::Json(std::string(100000, 'x') + "\n" + std::string(3, '"')),
      base::Json(3.25),
      base::Json::array(
          {base::Json::binary({1, 2, 3}), base::Json::object({{"b", base::Json::binary({})}})}),
  };
  // On failure the value is printed with ensure_ascii on, so that its odd bytes show as escapes.
  for (const base::Json& value : values)
    for (int indent : {-1, 0, 2, 4})
      EXPECT_EQ(base::dump_json(value, indent),
                value.dump(indent, ' ', false, base::Json::error_handler_t::replace))
          << indent << " " << value.dump(-1, ' ', true, base::Json::error_handler_t::replace);
}
