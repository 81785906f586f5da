/*
 * Tests base::file_url and base::percent_encode against tables of input bytes and expected text.
 */
#include "base/file_url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileUrl, EveryByteOutsideThePlainSetIsPercentEncoded) {
  struct Case {
    const char *path, *url;
  };
  // A space becomes %20 and each byte of a multibyte UTF-8 sequence is encoded alone; letters,
  // digits and ~ _ . - stay plain.
  const Case cases[] = {
      {"/opt/corvane/share/corvane/docs/user-guide.md",
       "file:///opt/corvane/share/corvane/docs/user-guide.md"},
      {"/tmp/pre fix \xC3\xA9/docs", "file:///tmp/pre%20fix%20%C3%A9/docs"},
      {"/a#b?c%d&e+f", "file:///a%23b%3Fc%25d%26e%2Bf"},
      {"/x~y_z.-0", "file:///x~y_z.-0"},
      {"/\xF0\x9F\x98\x80", "file:///%F0%9F%98%80"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::file_url(c.path), c.url) << c.path;
}

TEST(PercentEncode, OnlyLettersDigitsAndTheNamedBytesStayPlain) {
  struct Case {
    const char *bytes, *also_plain, *encoded;
  };
  // The second argument alone decides the extra plain bytes: / is encoded as %2F in the first case
  // but kept in the second, and ~ is encoded here though file_url keeps it.
  const Case cases[] = {
      {"models/gemini-2.0_flash", "._-", "models%2Fgemini-2.0_flash"},
      {"a b/\xC3\xA9", "/", "a%20b/%C3%A9"},
      {"~x", "", "%7Ex"},
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(base::percent_encode(c.bytes, c.also_plain), c.encoded) << c.bytes;
  // A NUL byte is never plain, also not through an also_plain built from a std::string.
  EXPECT_EQ(base::percent_encode(std::string("a\0b", 3), std::string("\0", 1)), "a%00b");
}

}  // namespace
