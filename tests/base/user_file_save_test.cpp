// Where saving a user's file may replace it by a new file and where it must write the file in
// place. A new file renamed over the old one is the same file only where the folder takes a new
// file, the file has one name, and the new file can be given the old one's owner, group,
// permission bits and access list; anywhere else the save writes the file itself, and a file or
// folder that refuses is named in the error. A write in place keeps the old text in a copy
// until the new text is whole: a disk that fails part-way (the test seam of base/paths.hpp),
// a kill part-way, or a full disk (a small file system mounted for the test, where the machine
// lets one be mounted) leaves the old text whole in the file or in the copy the error names.
// Each save runs in a child process: the folder and file rules that matter here bind every
// user but root, so the cases of a user who is not root drop to "nobody" (uid 65534) there.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.hpp"

namespace user_file_save_test {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;  // the saver in the cases of another user
constexpr uid_t kThird = 4321;    // an owner who is neither root nor the saver
const char* const kOld = "param n := 2;\n";
const char* const kNew = "param n := 3;\nparam m := 4;\n";

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& bytes, mode_t mode, uid_t uid = 0,
         gid_t gid = 0) {
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  if (uid || gid) {
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
  }
}

void folder(const std::string& path, mode_t mode, uid_t uid = 0) {
  fs::create_directories(path);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  if (uid) {
    ASSERT_EQ(::chown(path.c_str(), uid, uid), 0) << path;
  }
}

// An access list that lets user kThird read and write the file beside its owner, in the form
// the system stores it (version 2, then tag, permissions and id per entry, by tag order).
std::string acl_for_third_user() {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t version = 2, none = 0xFFFFFFFF;
  const Entry entries[] = {
      {0x01, 6, none}, {0x02, 6, kThird}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}};
  std::string out(reinterpret_cast<const char*>(&version), sizeof version);
  for (const Entry& e : entries) {
    out.append(reinterpret_cast<const char*>(&e.tag), 2);
    out.append(reinterpret_cast<const char*>(&e.perm), 2);
    out.append(reinterpret_cast<const char*>(&e.id), 4);
  }
  return out;
}

std::string acl_of(const std::string& path) {
  char value[256];
  ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

// Saves `bytes` (kNew by default) at `path` with the function the window saves with, in a child
// process (as "nobody" when `as_other_user`) that first runs `before`, and gives the error it
// told, "" for a save that worked, or "killed by signal N".
std::string save_in_child(const std::string& path, bool as_other_user,
                          const std::string& bytes = kNew,
                          const std::function<void()>& before = {}) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string told;
    int code = 0;
    if (as_other_user &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      told = std::string("could not become uid 65534: ") + std::strerror(errno);
      code = 3;
    } else {
      try {
        if (before) before();
        base::replace_user_file(path, bytes);
      } catch (const std::exception& e) {
        told = e.what();
        code = 1;
      } catch (...) {
        told = "an exception without a text";
        code = 2;
      }
    }
    ssize_t n = ::write(pipe_fds[1], told.data(), told.size());
    ::_exit(n == static_cast<ssize_t>(told.size()) ? code : 4);
  }
  ::close(pipe_fds[1]);
  std::string told;
  char chunk[512];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0)
    told.append(chunk, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status)) + told;
  if (!WIFEXITED(status)) return "the child died: " + told;
  if (WEXITSTATUS(status) == 0 && !told.empty()) return "the child told: " + told;
  if (WEXITSTATUS(status) != 0 && told.empty()) return "the child failed without a text";
  return told;
}

// Whether a child process may drop to "nobody" (root in a container may lack the right).
bool can_act_as_other_user() {
  if (::geteuid() != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool dropped =
        ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    ::_exit(dropped ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

enum class Outcome { kReplacedWhole, kWrittenInPlace, kRefused };

// One save: the files it meets (made by root under the case's folder), the path saved, and
// what should come of it.
struct Case {
  const char* name;
  std::function<void(const std::string& dir)> build;
  const char* saved;
  Outcome outcome;
  const char* refuser = "";  // for kRefused: what the error names, under the case's folder
  const char* also = "";     // another name that then holds the saved text
};

class UserFileSave : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-user-save-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // "nobody" reaches the cases' folders.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  }
  void TearDown() override {
    // Folders without write permission are opened up so that they can be removed.
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_directory() && !e.is_symlink()) ::chmod(e.path().c_str(), 0755);
    fs::remove_all(dir_);
  }

  // The names under `dir` that a whole-file write leaves while it writes.
  static std::vector<std::string> temporaries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) out.push_back(name);
    }
    return out;
  }

  // The copies of old text that a write in place keeps under `dir`, its cache folder included.
  static std::vector<std::string> kept_copies(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.path().filename().string().find(".before-save-") != std::string::npos)
        out.push_back(e.path().string());
    return out;
  }

  // A cache folder for the saver under `dir`: XDG_CACHE_HOME in the saving child.
  static std::string saver_cache(const std::string& dir, bool as_other_user) {
    const std::string cache = dir + "/cache";
    folder(cache, 0755, as_other_user ? kNobody : 0);
    return cache;
  }
  static void use_cache(const std::string& cache) { ::setenv("XDG_CACHE_HOME", cache.c_str(), 1); }

  void run(const Case& c, bool as_other_user) {
    SCOPED_TRACE(c.name);
    const std::string dir = dir_ + "/" + std::to_string(++count_);
    folder(dir, 0755);
    c.build(dir);
    const std::string saved = dir + "/" + c.saved;
    const bool was_link = fs::is_symlink(saved);
    const bool existed = fs::exists(saved);
    struct stat before {};
    if (existed) {
      ASSERT_EQ(::stat(saved.c_str(), &before), 0);
    }
    const std::string acl_before = existed ? acl_of(saved) : "";

    const std::string cache = saver_cache(dir, as_other_user);
    const std::string told = save_in_child(saved, as_other_user, kNew, [&] { use_cache(cache); });

    EXPECT_EQ(fs::is_symlink(saved), was_link);
    EXPECT_TRUE(temporaries(dir).empty()) << temporaries(dir).front();
    EXPECT_TRUE(kept_copies(dir).empty()) << kept_copies(dir).front();
    if (c.outcome == Outcome::kRefused) {
      EXPECT_EQ(told, "[Errno 13] Permission denied: '" + dir + "/" + c.refuser + "'");
      EXPECT_EQ(fs::exists(saved), existed);
      if (existed) {
        EXPECT_EQ(read(saved), kOld);
      }
      return;
    }
    EXPECT_EQ(told, "");
    if (!told.empty()) return;
    EXPECT_EQ(read(saved), kNew);
    if (*c.also) {
      EXPECT_EQ(read(dir + "/" + c.also), kNew) << c.also;
    }
    if (!existed) return;
    struct stat after {};
    if (::stat(saved.c_str(), &after) != 0) {
      ADD_FAILURE() << "no file after the save";
      return;
    }
    if (c.outcome == Outcome::kReplacedWhole)
      EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
    else
      EXPECT_EQ(after.st_ino, before.st_ino) << "replaced by a new file";
    // Everyone sees the same file: owner, group, permission bits and access list.
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(acl_of(saved), acl_before);
  }

  std::string dir_;
  int count_ = 0;
};

// A user who is not root saves where the rules of folders and owners bind them.
TEST_F(UserFileSave, AnotherUserSavesWhereAWriteInPlaceCouldAndIsToldWhatRefused) {
  if (!can_act_as_other_user())
    GTEST_SKIP() << "acting as another user needs root and the right to change user";
  const std::vector<Case> cases = {
      {"a 0666 file in a 0555 folder",
       [](const std::string& d) {
         folder(d + "/ro", 0755);
         put(d + "/ro/diet.mod", kOld, 0666);
         folder(d + "/ro", 0555);
       },
       "ro/diet.mod", Outcome::kWrittenInPlace},
      {"root's 0666 file in a 1777 folder",
       [](const std::string& d) {
         folder(d + "/tmp", 01777);
         put(d + "/tmp/diet.mod", kOld, 0666);
       },
       "tmp/diet.mod", Outcome::kWrittenInPlace},
      {"another user's 0666 file in a 0777 folder keeps its owner",
       [](const std::string& d) {
         folder(d + "/shared", 0777);
         put(d + "/shared/diet.mod", kOld, 0666, kThird, kThird);
       },
       "shared/diet.mod", Outcome::kWrittenInPlace},
      {"the saver's file in a group the saver is not in keeps its group",
       [](const std::string& d) {
         folder(d + "/shared", 0777);
         put(d + "/shared/diet.mod", kOld, 0664, kNobody, kThird);
       },
       "shared/diet.mod", Outcome::kWrittenInPlace},
      {"a link in a writable folder to a 0666 file in a 0555 folder",
       [](const std::string& d) {
         folder(d + "/ro", 0755);
         put(d + "/ro/diet.mod", kOld, 0666);
         folder(d + "/ro", 0555);
         folder(d + "/mine", 0755, kNobody);
         fs::create_symlink("../ro/diet.mod", d + "/mine/diet.mod");
       },
       "mine/diet.mod", Outcome::kWrittenInPlace, "", "ro/diet.mod"},
      {"the saver's own file in the saver's folder is still replaced whole",
       [](const std::string& d) {
         folder(d + "/mine", 0755, kNobody);
         put(d + "/mine/diet.mod", kOld, 0640, kNobody, kNobody);
       },
       "mine/diet.mod", Outcome::kReplacedWhole},
      {"a new file in a 0555 folder names the folder",
       [](const std::string& d) { folder(d + "/ro", 0555); }, "ro/new.mod", Outcome::kRefused,
       "ro"},
      {"root's 0444 file in a 0777 folder is not replaced and names the file",
       [](const std::string& d) {
         folder(d + "/shared", 0777);
         put(d + "/shared/diet.mod", kOld, 0444);
       },
       "shared/diet.mod", Outcome::kRefused, "shared/diet.mod"},
  };
  for (const Case& c : cases) run(c, true);
}

// A user who is not root saves a file in a folder that takes no new file while the cache
// folder cannot take the copy of its old text either: nothing is written, and the error names
// the file's folder and the cache folder, each with why it took no copy.
TEST_F(UserFileSave, AnotherUserIsToldWhichFoldersTookNoCopyAndWhy) {
  if (!can_act_as_other_user())
    GTEST_SKIP() << "acting as another user needs root and the right to change user";
  struct CacheCase {
    const char* name;
    std::function<void(const std::string& corvane)> build;
    const char* why;
  };
  const std::vector<CacheCase> cases = {
      {"a file", [](const std::string& c) { put(c, "not a folder", 0644, kNobody, kNobody); },
       "it is not a folder"},
      {"a link to the saver's folder",
       [](const std::string& c) {
         folder(c + "-elsewhere", 0700, kNobody);
         fs::create_symlink(c + "-elsewhere", c);
       },
       "it is a symbolic link, not a folder of its own"},
      {"another user's folder", [](const std::string& c) { folder(c, 0777, kThird); },
       "it belongs to another user"},
      {"in a folder the saver may not write",
       [](const std::string& c) { ASSERT_EQ(::chmod(fs::path(c).parent_path().c_str(), 0555), 0); },
       "[Errno 13] Permission denied"},
  };
  for (const CacheCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = dir_ + "/" + std::to_string(++count_);
    folder(dir, 0755);
    folder(dir + "/ro", 0755);
    put(dir + "/ro/diet.mod", kOld, 0666);
    folder(dir + "/ro", 0555);
    const std::string cache = saver_cache(dir, true);
    c.build(cache + "/corvane");
    ASSERT_FALSE(HasFatalFailure());
    const std::string told =
        save_in_child(dir + "/ro/diet.mod", true, kNew, [&] { use_cache(cache); });
    EXPECT_EQ(told, "nothing was written to '" + dir +
                        "/ro/diet.mod': its old text is kept in a copy before it is written in "
                        "place, and no copy could be made in '" +
                        dir + "/ro' ([Errno 13] Permission denied), nor in the cache folder '" +
                        cache + "/corvane' (" + c.why + ").");
    EXPECT_EQ(read(dir + "/ro/diet.mod"), kOld);
    ::chmod(cache.c_str(), 0755);
    EXPECT_TRUE(kept_copies(dir).empty()) << kept_copies(dir).front();
    EXPECT_TRUE(temporaries(dir).empty()) << temporaries(dir).front();
  }
}

// What keeps a file the same file applies to root as well.
TEST_F(UserFileSave, AFileThatANewFileWouldNotMatchIsWrittenInPlace) {
  const std::string long_name = std::string(NAME_MAX - 4, 'n') + ".mod";
  const std::vector<Case> cases = {
      {"a file with a second name: that name holds the new text",
       [](const std::string& d) {
         put(d + "/diet.mod", kOld, 0644);
         fs::create_hard_link(d + "/diet.mod", d + "/copy.mod");
       },
       "diet.mod", Outcome::kWrittenInPlace, "", "copy.mod"},
      {"a file whose name leaves no room for a sibling's",
       [&](const std::string& d) { put(d + "/" + long_name, kOld, 0644); }, long_name.c_str(),
       Outcome::kWrittenInPlace},
      {"a new file whose name leaves no room for a sibling's", [](const std::string&) {},
       long_name.c_str(), Outcome::kWrittenInPlace},
      {"a plain file in a writable folder is replaced whole",
       [](const std::string& d) { put(d + "/diet.mod", kOld, 0640); }, "diet.mod",
       Outcome::kReplacedWhole},
      {"a link to a plain file: the target is replaced whole, the link stays",
       [](const std::string& d) {
         folder(d + "/real", 0755);
         put(d + "/real/diet.mod", kOld, 0640);
         fs::create_symlink("real/diet.mod", d + "/diet.mod");
       },
       "diet.mod", Outcome::kReplacedWhole, "", "real/diet.mod"},
  };
  for (const Case& c : cases) run(c, false);

  // A file whose access list lets another user write it keeps the list.
  put(dir_ + "/probe", kOld, 0644);
  const std::string acl = acl_for_third_user();
  if (::setxattr((dir_ + "/probe").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) !=
      0)
    GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
  run({"a file with an access list",
       [&](const std::string& d) {
         put(d + "/diet.mod", kOld, 0664);
         ASSERT_EQ(::setxattr((d + "/diet.mod").c_str(), "system.posix_acl_access", acl.data(),
                              acl.size(), 0),
                   0);
       },
       "diet.mod", Outcome::kWrittenInPlace},
      false);
}

// What a write in place meets part-way: a disk that fails once and then works again, one that
// stays failed (so the old text cannot be put back either), a kill, or a disk without room.
enum class Fault { kDiskFailsOnce, kDiskFails, kKilled, kFullDisk };

const char* fault_name(Fault f) {
  static const char* const names[] = {"a disk that fails once part-way",
                                      "a disk that fails part-way and stays failed",
                                      "a kill part-way", "a full disk"};
  return names[static_cast<int>(f)];
}

// A save written in place, and where it keeps the file's old text meanwhile.
struct InPlaceCase {
  const char* name;
  std::function<void(const std::string& dir)> build;  // makes the file, holding `old_text`
  std::string saved;
  bool as_other_user;
  bool copy_beside;  // otherwise in the saver's cache folder
};

std::string old_text() {  // more than a page, so the copy of it needs room of its own
  std::string out;
  while (out.size() < 6000) out += kOld;
  return out;
}
std::string new_text() {  // more pages than the small disk has left
  std::string out;
  while (out.size() < 40000) out += kNew;
  return out;
}
constexpr std::size_t kFaultAfter = 5000;  // bytes into the file when the fault strikes

class InPlaceSave : public UserFileSave {
 protected:
  // Mounts a file system of 64 KB on `dir`, so that the case's files fill it; false where this
  // machine lets no test mount one.
  bool small_disk(const std::string& dir) {
    fs::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) return false;
    mounts_.push_back(dir);
    return true;
  }
  // Fills the small disk on `dir` but for the two pages that a copy of the old text takes.
  static void fill(const std::string& dir) {
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(dir.c_str(), &vfs), 0);
    const std::size_t room = vfs.f_bavail * vfs.f_frsize;
    ASSERT_GT(room, 8192u);
    std::ofstream(dir + "/filler", std::ios::binary) << std::string(room - 4096 - 4096, 'f');
  }
  void TearDown() override {
    for (const std::string& m : mounts_) ::umount2(m.c_str(), MNT_DETACH);
    UserFileSave::TearDown();
  }

  void run(const InPlaceCase& c, Fault fault) {
    SCOPED_TRACE(std::string(c.name) + ", " + fault_name(fault));
    const std::string dir = dir_ + "/" + std::to_string(++count_);
    folder(dir, 0755);
    const std::string cache = saver_cache(dir, c.as_other_user);
    if (fault == Fault::kFullDisk) {
      ASSERT_TRUE(small_disk(dir + "/disk"));
      c.build(dir + "/disk");
      fill(dir + "/disk");
    } else {
      c.build(dir);
    }
    const std::string saved = (fault == Fault::kFullDisk ? dir + "/disk/" : dir + "/") + c.saved;
    const std::string kept_in =
        c.copy_beside ? saved.substr(0, saved.rfind('/')) : cache + "/corvane";
    const std::optional<base::FileStatus> before = base::file_status(saved);
    ASSERT_TRUE(before);
    ASSERT_EQ(read(saved), old_text());

    const std::string told = save_in_child(saved, c.as_other_user, new_text(), [&] {
      use_cache(cache);
      if (fault == Fault::kFullDisk) return;
      base::set_in_place_write_fault(
          base::InPlaceWriteFault{kFaultAfter,
                                  [fault, calls = 0]() mutable {
                                    if (fault == Fault::kKilled) ::raise(SIGKILL);
                                    return fault == Fault::kDiskFailsOnce && calls++ > 0 ? 0 : EIO;
                                  },
                                  {}});
    });

    EXPECT_TRUE(temporaries(dir).empty()) << temporaries(dir).front();
    const std::vector<std::string> copies = kept_copies(dir);
    const std::string reason = fault == Fault::kFullDisk ? "[Errno 28] No space left on device"
                                                         : "[Errno 5] Input/output error";
    switch (fault) {
      case Fault::kDiskFailsOnce:
      case Fault::kFullDisk:
        // The file holds its old text, whole, and the error is the usual one.
        EXPECT_EQ(told, reason + ": '" + saved + "'");
        EXPECT_EQ(read(saved), old_text());
        EXPECT_TRUE(copies.empty()) << copies.front();
        if (!c.as_other_user) {
          EXPECT_EQ(base::file_status(saved), before) << "the file's status tells of a change";
        }
        return;
      case Fault::kDiskFails: {
        // The file is cut; the error says so and names the copy, which holds the old text.
        const std::string says = reason + ": '" + saved +
                                 "'. The file is incomplete: the text is still in the editor, "
                                 "and the file's old text is kept in '";
        ASSERT_EQ(told.substr(0, says.size()), says) << told;
        ASSERT_EQ(told.substr(told.size() - 2), "'.");
        const std::string copy = told.substr(says.size(), told.size() - 2 - says.size());
        EXPECT_EQ(copies, std::vector<std::string>{copy});
        EXPECT_EQ(copy.substr(0, kept_in.size() + 1), kept_in + "/");
        EXPECT_EQ(read(copy), old_text());
        EXPECT_NE(read(saved), old_text());
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, c.as_other_user ? kNobody : 0u);
        if (!c.copy_beside) {
          ASSERT_EQ(::stat(kept_in.c_str(), &st), 0);
          EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        return;
      }
      case Fault::kKilled:
        // The copy stays, whole, where the user is told to look.
        EXPECT_EQ(told, "killed by signal 9");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].substr(0, kept_in.size() + 1), kept_in + "/");
        EXPECT_EQ(read(copies[0]), old_text());
        return;
    }
  }

  std::vector<std::string> mounts_;
};

// The places where a save writes in place: a file with a second name (the copy beside it), a
// name too long for a sibling (the copy in the cache, under a shorter name), and, as another
// user, a file in a folder that takes no new file (the copy in that user's cache).
std::vector<InPlaceCase> in_place_cases(bool as_other_user) {
  const std::string long_name = std::string(NAME_MAX - 4, 'n') + ".mod";
  if (as_other_user)
    return {{"a 0666 file in a 0555 folder, saved by another user",
             [](const std::string& d) {
               folder(d + "/ro", 0755);
               put(d + "/ro/diet.mod", old_text(), 0666);
               folder(d + "/ro", 0555);
             },
             "ro/diet.mod", true, false}};
  return {{"a file with a second name",
           [](const std::string& d) {
             put(d + "/diet.mod", old_text(), 0644);
             fs::create_hard_link(d + "/diet.mod", d + "/copy.mod");
           },
           "diet.mod", false, true},
          {"a file whose name leaves no room for a sibling's",
           [=](const std::string& d) { put(d + "/" + long_name, old_text(), 0644); }, long_name,
           false, false}};
}

TEST_F(InPlaceSave, AFailureOrAKillPartWayLeavesTheOldTextWholeInTheFileOrInTheNamedCopy) {
  for (const bool other : {false, true}) {
    if (other && !can_act_as_other_user()) continue;
    for (const InPlaceCase& c : in_place_cases(other))
      for (const Fault f : {Fault::kDiskFailsOnce, Fault::kDiskFails, Fault::kKilled}) run(c, f);
  }
  if (!can_act_as_other_user())
    GTEST_SKIP() << "the cases of another user need root and the right to change user";
}

TEST_F(InPlaceSave, AFullDiskFailsWhileTheFileStillHoldsItsOldText) {
  if (!small_disk(dir_ + "/probe"))
    GTEST_SKIP() << "this machine lets no test mount a small file system: " << std::strerror(errno);
  for (const bool other : {false, true}) {
    if (other && !can_act_as_other_user()) continue;
    for (const InPlaceCase& c : in_place_cases(other)) run(c, Fault::kFullDisk);
  }
  if (!can_act_as_other_user())
    GTEST_SKIP() << "the cases of another user need root and the right to change user";
}

}  // namespace user_file_save_test
