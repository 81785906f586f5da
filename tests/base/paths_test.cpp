// Reading and writing the files the user names or the program keeps: only regular files
// within a limit are read, writes are atomic and go through links, and what cannot be read
// is moved aside rather than overwritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/error.hpp"
#include "base/paths.hpp"

namespace fs = std::filesystem;

namespace {

// Each test gets its own directory from mkdtemp, which is removed with everything in it
// afterwards.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather than a
    // pointer to a literal.
    char pattern[] = "/tmp/corvane-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void put(const std::string& name, const std::string& bytes) {
    // The unnamed stream is flushed and closed at the end of the statement, so the file is whole
    // before the next line runs.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename());
    return out;
  }
  // Sets a file's modification time `seconds` into the past.
  void age(const std::string& name, int seconds) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW sets a link's own times rather than its target's. times[0] is the access
    // time and times[1] the modification time.
    ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  std::string dir_;
};

TEST_F(Paths, ReadTakesOnlyRegularFilesWithinTheLimit) {
  put("model.mod", "var x;\n");
  EXPECT_EQ(base::read_file(path("model.mod")), "var x;\n");
  put("eleven", "01234567890");
  // The 11-byte file is read at a limit of exactly 11. The last case refuses it at 10, which the
  // message shows as 0 MB.
  EXPECT_EQ(base::read_file(path("eleven"), 11), "01234567890");
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directory(path("folder"));
  // Non-regular files such as the FIFO and /dev/zero get their own message, while a folder and a
  // missing path carry the system's errno text.
  struct Case {
    std::string path;
    std::size_t limit;
    std::string reason;
  } cases[] = {
      {path("fifo"), base::kMaxReadBytes, "Not a regular file: '" + path("fifo") + "'"},
      {"/dev/zero", base::kMaxReadBytes, "Not a regular file: '/dev/zero'"},
      {path("folder"), base::kMaxReadBytes, "[Errno 21] Is a directory: '" + path("folder") + "'"},
      {path("missing"), base::kMaxReadBytes,
       "[Errno 2] No such file or directory: '" + path("missing") + "'"},
      {path("eleven"), 10, "File too large (over 0 MB): '" + path("eleven") + "'"},
  };
  for (const Case& c : cases) {
    try {
      base::read_file(c.path, c.limit);
      ADD_FAILURE() << c.path << " was read";
    } catch (const base::IOError& e) {
      EXPECT_EQ(e.message(), c.reason);
    }
  }
  // 64 << 20 is 67108864 bytes, 64 MB.
  EXPECT_EQ(base::kMaxReadBytes, std::size_t{64} << 20);
}

TEST_F(Paths, AtomicWriteGoesThroughLinksAndLeavesNoTemporaryWhenItFails) {
  put("target.json", "old");
  fs::create_directory(path("sub"));
  // The relative target resolves against sub/, so ../target.json names the directory's
  // target.json.
  fs::create_symlink("../target.json", path("sub/relative.json"));
  fs::create_symlink(path("sub/relative.json"), path("absolute.json"));  // a chain of two
  // The write must follow both links, leaving each link in place and changing only the final file.
  base::write_file_atomic(path("absolute.json"), "new");
  EXPECT_TRUE(fs::is_symlink(path("absolute.json")));
  EXPECT_TRUE(fs::is_symlink(path("sub/relative.json")));
  EXPECT_EQ(base::read_file(path("target.json")), "new");

  fs::create_symlink("dangling-target", path("dangling.json"));
  // A dangling link is followed too: the file it names is created.
  base::write_file_atomic(path("dangling.json"), "made");
  EXPECT_TRUE(fs::is_symlink(path("dangling.json")));
  EXPECT_EQ(base::read_file(path("dangling-target")), "made");

  // A folder in the file's place makes the final rename fail: no temporary stays behind.
  fs::create_directory(path("taken"));
  put("taken/inside", "x");
  std::set<std::string> before = names();
  // Renaming a file over a folder fails.
  EXPECT_THROW(base::write_file_atomic(path("taken"), "lost"), base::IOError);
  EXPECT_EQ(names(), before);
}

TEST_F(Paths, StaleTemporariesOfTheFileAreRemovedAndNothingElse) {
  for (const char* name :
       {".velda_session.123.tmp", ".velda_session.tmp", ".velda_session.456.tmp",
        ".velda_session.abc.tmp", "other.123.tmp", ".velda_session", ".velda_session.7.tmp.bak"})
    put(name, "x");
  fs::create_directory(path(".velda_session.789.tmp"));
  for (const char* name :
       {".velda_session.123.tmp", ".velda_session.tmp", ".velda_session.abc.tmp", "other.123.tmp",
        ".velda_session", ".velda_session.7.tmp.bak", ".velda_session.789.tmp"})
    age(name, 3600);
  // Only names that are .velda_session, then optional digits, then .tmp, and that are an hour old,
  // are removed: .123.tmp and .tmp go. The fresh .456.tmp, the non-digit .abc.tmp, the other
  // prefix and suffix, and the folder all stay.
  base::remove_stale_temporaries(path(".velda_session"));
  EXPECT_EQ(names(), (std::set<std::string>{".velda_session", ".velda_session.456.tmp",
                                            ".velda_session.abc.tmp", "other.123.tmp",
                                            ".velda_session.7.tmp.bak", ".velda_session.789.tmp"}));
}

TEST_F(Paths, MoveAsideKeepsEveryFileUnderAFreshName) {
  put("settings.json", "[]");
  put("elsewhere.txt", "precious");
  std::string first = base::move_aside(path("settings.json"));
  // rfind with position 0 can match only at the start, so this tests that the name begins with the
  // prefix.
  EXPECT_EQ(first.rfind(path("settings.json.damaged-"), 0), 0u) << first;
  EXPECT_EQ(base::read_file(first), "[]");
  EXPECT_FALSE(fs::exists(path("settings.json")));

  // A link is moved as a link: what it points to is untouched. The same second gets "-1".
  fs::create_symlink(path("elsewhere.txt"), path("settings.json"));
  std::string second = base::move_aside(path("settings.json"));
  EXPECT_NE(second, first);
  EXPECT_TRUE(fs::is_symlink(second));
  EXPECT_EQ(base::read_file(path("elsewhere.txt")), "precious");
  EXPECT_EQ(base::read_file(first), "[]");

  // Nothing is left at the path, so a third move throws.
  EXPECT_THROW(base::move_aside(path("settings.json")), base::IOError);
}

}  // namespace
