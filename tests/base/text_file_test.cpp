// The one reader of a user's text files: UTF-8 only, within a limit, line ends as a text
// file's.
#include "base/text_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "base/error.hpp"

namespace fs = std::filesystem;

namespace {

// Every put writes the same f.txt in the test's own temporary folder, replacing what was there.
class TextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-text-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string put(const std::string& bytes) {
    const std::string path = dir_ + "/f.txt";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

TEST_F(TextFile, LineEndsAreReadAsLineFeedsAndTheBytesOtherwiseKept) {
  struct Case {
    std::string bytes, text;
  };
  // read_text_file turns CRLF and a lone CR into LF, while read_utf8_file gives the bytes
  // unchanged. "\r\r\n\n" is a lone CR, a CRLF and an LF, so it becomes three line feeds.
  const Case cases[] = {
      {"a\r\nb\rc\n", "a\nb\nc\n"},
      {"\r\r\n\n", "\n\n\n"},
      {"x = 1;\r", "x = 1;\n"},
      {"\xC3\xA9\r\n", "\xC3\xA9\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string path = put(c.bytes);
    EXPECT_EQ(base::read_text_file(path), c.text);
    EXPECT_EQ(base::read_utf8_file(path), c.bytes);
  }
}

TEST_F(TextFile, TextThatIsNotUtf8IsRefusedNamingTheFile) {
  const std::string path = put("caf\xE9\n");
  // Both readers are taken as function pointers, which carry no default arguments, so the limit is
  // passed explicitly.
  for (auto read : {&base::read_text_file, &base::read_utf8_file}) {
    try {
      read(path, base::kMaxReadBytes);
      ADD_FAILURE() << "no failure";
    } catch (const base::IOError& e) {
      EXPECT_EQ(e.message(), "'" + path + "' is not valid UTF-8 text");
    }
  }
}

TEST_F(TextFile, AFileOverTheLimitOrNotARegularFileIsRefusedBeforeItIsRead) {
  // Six bytes at a limit of five are refused; then a folder and a missing path are each refused at
  // the default limit.
  EXPECT_THROW(base::read_text_file(put("abcdef"), 5), base::IOError);
  EXPECT_THROW(base::read_utf8_file(dir_), base::IOError);
  EXPECT_THROW(base::read_utf8_file(dir_ + "/missing"), base::IOError);
}

}  // namespace
