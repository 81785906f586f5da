#include "base/file_url.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FileUrl, EveryByteOutsideThePlainSetIsPercentEncoded) {
  struct Case {
    const char *path, *url;
  };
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

}  // namespace
