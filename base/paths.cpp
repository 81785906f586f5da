#include "base/paths.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "base/error.hpp"
#include "base/time.hpp"

namespace base {

namespace {

// A per-user folder of an application: in the folder that `xdg_variable` names where it names
// an absolute one, else in `linux_folder` of the home folder (`mac_folder` on macOS); empty
// without a home folder.
std::string per_user_dir(const char* xdg_variable, const char* linux_folder, const char* mac_folder,
                         const std::string& app_name) {
  const char* home = std::getenv("HOME");
#ifdef __APPLE__
  (void)xdg_variable;
  (void)linux_folder;
  if (!home || !*home) return "";
  return std::string(home) + "/Library/" + mac_folder + "/" + app_name;
#else
  (void)mac_folder;
  const char* xdg = std::getenv(xdg_variable);
  if (xdg && *xdg == '/') return std::string(xdg) + "/" + app_name;
  if (!home || !*home) return "";
  return std::string(home) + "/" + linux_folder + "/" + app_name;
#endif
}

}  // namespace

std::string user_config_dir(const std::string& app_name) {
  return per_user_dir("XDG_CONFIG_HOME", ".config", "Application Support", app_name);
}

std::string user_cache_dir(const std::string& app_name) {
  return per_user_dir("XDG_CACHE_HOME", ".cache", "Caches", app_name);
}

std::string current_dir() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return ".";
  return buf;
}

std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (!b.empty() && b[0] == '/') return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

namespace {

// Raises the system's reason for the last failure, as "[Errno 2] No such file...: 'path'".
[[noreturn]] void fail(const std::string& path) {
  throw IOError("[Errno " + std::to_string(errno) + "] " + std::strerror(errno) + ": '" + path +
                "'");
}

// Closes a descriptor on every way out of a scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the failure a close can carry (a delayed write error).
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

void write_all(int fd, std::string_view bytes, const std::string& path) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(path);
    }
    off += static_cast<size_t>(n);
  }
}

std::string megabytes(std::size_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

[[noreturn]] void too_large(const std::string& path, std::size_t limit) {
  throw IOError("File too large (over " + megabytes(limit) + "): '" + path + "'");
}

std::string parent_dir(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string file_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a write to `path` lands: a link is followed to its target (also a dangling one),
// so the link itself stays in place.
std::string write_target(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) fail(target);
    link.resize(static_cast<size_t>(n));
    target = link.front() == '/' ? link : join(parent_dir(target), link);
  }
  errno = ELOOP;
  fail(path);
}

// Whether `name` is a sibling that write_file_atomic makes for `base_name`: the name, ".",
// digits and ".tmp" (or the name and ".tmp" alone).
bool is_write_temporary(const std::string& name, const std::string& base_name) {
  const std::string suffix = ".tmp";
  if (name.size() < base_name.size() + suffix.size() ||
      name.compare(0, base_name.size(), base_name) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  std::string middle =
      name.substr(base_name.size(), name.size() - base_name.size() - suffix.size());
  if (middle.empty()) return true;
  if (middle.size() < 2 || middle[0] != '.') return false;
  return std::all_of(middle.begin() + 1, middle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

namespace {

// Backs a large buffer with 2 MB pages where the system offers them on request: filling a
// 200 MB buffer page by page costs 50,000 page faults, each of them slow on a virtual machine.
void ask_for_huge_pages(void* data, std::size_t size) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

std::string read_file(const std::string& path, std::size_t limit) {
  // Non-blocking, so opening a FIFO without a writer returns at once; it is refused below.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fail(path);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) fail(path);
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    fail(path);
  }
  if (!S_ISREG(st.st_mode)) throw IOError("Not a regular file: '" + path + "'");
  if (static_cast<std::uintmax_t>(st.st_size) > limit) too_large(path, limit);
  // Read straight into a buffer of the file's size, then check for the end with a small read:
  // a file that grew meanwhile is appended to.
  const auto size = static_cast<std::size_t>(st.st_size);
  std::string out;
  out.reserve(size);
  ask_for_huge_pages(out.data(), out.capacity());
  out.resize(size);
  std::size_t have = 0;
  char more[65536];
  while (true) {
    char* into = have < size ? out.data() + have : more;
    std::size_t room = have < size ? size - have : sizeof more;
    ssize_t n = ::read(fd.get(), into, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(path);
    }
    if (n == 0) break;
    if (into == more) out.append(more, static_cast<std::size_t>(n));
    have += static_cast<std::size_t>(n);
    if (have > limit) too_large(path, limit);  // it grew while we read
  }
  out.resize(have);
  return out;
}

void write_file(const std::string& path, const std::string& bytes) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) fail(path);
  write_all(fd.get(), bytes, path);
  if (!fd.close()) fail(path);
}

namespace {

FileStatus status_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// Gives the new file what the file it replaces has: owner and group where we may set them
// (another user's file stays theirs when root writes it; a shared file keeps its group), then
// the permission bits, which a change of owner could clear.
void keep_owner_and_mode(int fd, const struct stat& old) {
  struct stat now;
  if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Not allowed to give the file away: the group alone, as a member of it may.
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not a member either: the file is the writer's own, as any new file of theirs is.
    }
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) {
    // A file system without permission bits (a FAT stick) has none to keep.
  }
}

// Creates the sibling a whole-file write of `target` goes through, under a fresh name (see
// is_write_temporary), and gives its descriptor; -1 with errno set when none could be made.
int open_sibling(const std::string& target, std::string& tmp, int access = O_WRONLY,
                 mode_t mode = 0666) {
  // One per thread: the session file's writer thread and the window's thread both write.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = target + "." + std::to_string(rng() % 1000000000ULL) + ".tmp";
    int fd = ::open(tmp.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::optional<FileStatus> file_status(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return status_of(st);
}

namespace {

// Fills the new sibling `fd`, named `tmp`, through `fill`, flushes it, runs `before_rename`
// where given, and renames it over `target`; the sibling is removed where any of that fails or
// throws. A failure names `path`.
FileStatus rename_sibling_over(Descriptor& fd, const std::string& tmp, const std::string& target,
                               const std::string& path, const std::function<void()>& fill,
                               const std::function<void()>& before_rename = {}) {
  try {
    fill();
    struct stat written;
    if (::fsync(fd.get()) != 0 || ::fstat(fd.get(), &written) != 0 || !fd.close()) fail(path);
    if (before_rename) before_rename();
    if (::rename(tmp.c_str(), target.c_str()) != 0) fail(path);
    return status_of(written);
  } catch (...) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    throw;
  }
}

}  // namespace

FileStatus write_file_atomic(const std::string& path, const std::string& bytes) {
  return write_file_atomic(path,
                           [&](const std::function<void(std::string_view)>& put) { put(bytes); });
}

FileStatus write_file_atomic(
    const std::string& path,
    const std::function<void(const std::function<void(std::string_view)>&)>& produce) {
  const std::string target = write_target(path);
  struct stat old;
  const bool replaces = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string tmp;
  Descriptor fd(open_sibling(target, tmp));
  if (fd.get() < 0) fail(path);
  return rename_sibling_over(fd, tmp, target, path, [&] {
    if (replaces) keep_owner_and_mode(fd.get(), old);
    produce([&](std::string_view piece) { write_all(fd.get(), piece, path); });
  });
}

namespace {

// The access list of a file beyond its permission bits, as the system stores it: `get` reads
// it into a buffer of the given size, or gives the size with none. Empty for no list, and on a
// file system without such lists.
std::string access_acl(const std::function<ssize_t(void*, std::size_t)>& get) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size <= 0) return {};
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t n = get(value.data(), value.size());
    if (n >= 0) return value.substr(0, static_cast<std::size_t>(n));
    // ERANGE: the list grew between the two calls; its size is asked again.
    if (errno != ERANGE) return {};
  }
  return {};
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

std::string access_acl_of(const std::string& path) {
  return access_acl([&](void* value, std::size_t size) {
    return ::getxattr(path.c_str(), kAccessAcl, value, size);
  });
}

std::string access_acl_of(int fd) {
  return access_acl(
      [fd](void* value, std::size_t size) { return ::fgetxattr(fd, kAccessAcl, value, size); });
}

// Whether the sibling, given the owner, group and permission bits of the file it is to replace,
// now matches it in all of them and in its access list: the folder's other users then see the
// same file after the rename. Setting another owner or a group the writer is not in is refused
// to all but root; a set-group-ID bit is dropped silently for such a group.
bool takes_file_identity(int fd, const struct stat& old, const std::string& old_acl) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
  if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) return false;
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777) && access_acl_of(fd) == old_acl;
}

// The test seam's fault, while one is set.
std::optional<InPlaceWriteFault>& in_place_fault() {
  static std::optional<InPlaceWriteFault> fault;
  return fault;
}

// Writes `bytes` at the descriptor's position into a file written in place; `written` counts
// what went into the file in this save, which is where the test seam's fault strikes.
void write_into_file(int fd, std::string_view bytes, const std::string& path,
                     std::size_t& written) {
  const std::optional<InPlaceWriteFault>& fault = in_place_fault();
  if (fault && written + bytes.size() > fault->after_bytes) {
    const std::size_t before = written < fault->after_bytes ? fault->after_bytes - written : 0;
    write_all(fd, bytes.substr(0, before), path);
    written += before;
    bytes.remove_prefix(before);
    if (const int error = fault->fault()) {
      errno = error;
      fail(path);
    }
  }
  write_all(fd, bytes, path);
  written += bytes.size();
}

// Renames `from` to `stem`, or to `stem` + "-N" where that name is taken, never over another
// file, and gives the name it took. Throws IOError naming `from`.
std::string rename_aside(const std::string& from, const std::string& stem) {
  for (int n = 0; n < 1000; ++n) {
    std::string aside = n == 0 ? stem : stem + "-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) fail(from);
    // A file system without RENAME_NOREPLACE: look, then rename.
    struct stat st;
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (::rename(from.c_str(), aside.c_str()) != 0) fail(from);
    return aside;
  }
  errno = EEXIST;
  fail(from);
}

// Copies the first `size` bytes of `from` into `to`, both from their start (fewer where `from`
// ends sooner), and gives how many it copied: in the kernel where the file systems allow it,
// else through a buffer. A failure names `path`.
std::uint64_t copy_bytes(int from, int to, std::uint64_t size, const std::string& path) {
  loff_t in = 0, out = 0;
  while (static_cast<std::uint64_t>(in) < size) {
    const ssize_t n = ::copy_file_range(from, &in, to, &out, size - in, 0);
    if (n > 0) continue;
    if (n == 0) return in;
    if (errno == EINTR) continue;
    // Files on two file systems, or one that copies nothing itself: the rest goes by buffer.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    fail(path);
  }
  std::string buffer(std::min<std::uint64_t>(size - in, std::uint64_t{1} << 20), '\0');
  while (static_cast<std::uint64_t>(in) < size) {
    const ssize_t n =
        ::pread(from, buffer.data(), std::min<std::uint64_t>(buffer.size(), size - in), in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path);
    if (n == 0) break;
    const ssize_t put = ::pwrite(to, buffer.data(), static_cast<std::size_t>(n), out);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail(path);
    in += put;
    out += put;
  }
  return static_cast<std::uint64_t>(in);
}

// Flushes a folder's list of names to the disk, so that a name just given in it stays.
void sync_folder(const std::string& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0 || !fd.close()) fail(folder);
}

// The system's reason for the last failure, as "[Errno 13] Permission denied".
std::string system_reason() {
  return "[Errno " + std::to_string(errno) + "] " + std::strerror(errno);
}

// The program's folder in the user's cache folder, made where missing and private to the user
// (0700). Where there is none the user owns, `folder` is left empty and `why` says what stood
// in the way: the system's reason (with the path it concerns, where that is another), or that
// the folder is a link, not a folder, or another user's.
void private_cache_folder(std::string& folder, std::string& why) {
  folder.clear();
  const std::string wanted = user_cache_dir("corvane");
  if (wanted.empty()) {
    why = "a cache folder, as neither XDG_CACHE_HOME nor HOME names one";
    return;
  }
  why = "the cache folder '" + wanted + "'";
  for (const std::string& made : {parent_dir(wanted), wanted})
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      why += " (" + system_reason() + (made == wanted ? "" : ": '" + made + "'") + ")";
      return;
    }
  struct stat st;
  if (::lstat(wanted.c_str(), &st) != 0) {
    why += " (" + system_reason() + ")";
    return;
  }
  if (S_ISLNK(st.st_mode)) {
    why += " (it is a symbolic link, not a folder of its own)";
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    why += " (it is not a folder)";
    return;
  }
  if (st.st_uid != ::geteuid()) {
    why += " (it belongs to another user)";
    return;
  }
  if ((st.st_mode & 07777) != 0700 && ::chmod(wanted.c_str(), 0700) != 0) {
    why += " (" + system_reason() + ")";
    return;
  }
  folder = wanted;
}

// `name` cut to at most `limit` bytes, at the start of a character.
std::string cut_name(const std::string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The old bytes of a file written in place, kept in a file of their own until the new ones are
// on the disk: its name, and its descriptor for reading them back.
struct KeptCopy {
  std::string path;
  Descriptor fd{-1};
  std::uint64_t size = 0;
  // Removes the copy once the file no longer needs it.
  void drop() {
    if (!path.empty() && ::unlink(path.c_str()) != 0) {
      // A copy that stays is harmless: it holds the old text under a name that says so.
    }
  }
};

// Copies the first `size` bytes of the file `fd` into a new file, 0600, beside `target` where
// its folder takes one, else in the user's own cache folder, both named "<name>.before-save-"
// + local time. The copy is written under a temporary name (see is_write_temporary), flushed,
// and then given its name in a flushed folder, so a copy under that name is always whole.
// Where neither place takes it, throws naming `path`, each folder and why it refused.
KeptCopy keep_old_bytes(int fd, std::uint64_t size, const std::string& target,
                        const std::string& path) {
  const std::string stamp = ".before-save-" + format_local(Clock::now(), "%Y%m%d-%H%M%S");
  std::string refused;  // each place tried, and why it took no copy
  for (const bool beside : {true, false}) {
    std::string stand_in = target;
    if (beside) {
      refused = "'" + parent_dir(target) + "'";
    } else {
      std::string folder, why;
      private_cache_folder(folder, why);
      refused += ", nor in " + why;
      if (folder.empty()) break;
      // Room for the stamp and a "-N" after the name.
      stand_in = join(folder, cut_name(file_name(target), NAME_MAX - stamp.size() - 4));
    }
    std::string tmp, named;
    KeptCopy kept{"", Descriptor(open_sibling(stand_in, tmp, O_RDWR, 0600))};
    if (kept.fd.get() < 0) {
      refused += " (" + system_reason() + ")";
      continue;
    }
    try {
      kept.size = copy_bytes(fd, kept.fd.get(), size, path);
      if (::fsync(kept.fd.get()) != 0) fail(path);
      named = rename_aside(tmp, stand_in + stamp);
      sync_folder(parent_dir(named));
      kept.path = named;
      return kept;
    } catch (const IOError&) {
      // This place failed; the copy goes, and the next place is tried.
      refused += " (" + system_reason() + ")";
      ::unlink((named.empty() ? tmp : named).c_str());
    }
  }
  throw IOError("nothing was written to '" + path +
                "': its old text is kept in a copy before it is written in place, and no copy "
                "could be made in " +
                refused + ".");
}

// Writes the kept old bytes back over the file `fd` from its start, cuts it to their length
// and flushes it; false where that fails too.
bool put_back(int fd, const KeptCopy& kept, const std::string& path, std::size_t& written) {
  try {
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
    std::string buffer(std::min<std::uint64_t>(kept.size, std::uint64_t{1} << 20), '\0');
    for (std::uint64_t at = 0; at < kept.size;) {
      const ssize_t n = ::pread(kept.fd.get(), buffer.data(),
                                std::min<std::uint64_t>(buffer.size(), kept.size - at), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      write_into_file(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)), path,
                      written);
      at += static_cast<std::uint64_t>(n);
    }
    return ::ftruncate(fd, static_cast<off_t>(kept.size)) == 0 && ::fsync(fd) == 0;
  } catch (const IOError&) {
    // The disk still fails: the caller tells the user where the old bytes are.
    return false;
  }
}

ChangedDuringSave changed_during_save(const std::string& path) {
  return ChangedDuringSave("another program wrote '" + path +
                           "' while it was being saved, so nothing was written to it.");
}

// A save written in place whose file another program wrote before the save's last check.
class WrittenDuringSave : public IOError {
 public:
  using IOError::IOError;
};

// Whether the file `fd` still has the size and time of `before`: no one wrote it in between.
bool unchanged_since(int fd, const struct stat& before) {
  struct stat now;
  return ::fstat(fd, &now) == 0 && now.st_size == before.st_size &&
         now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// Whether the file `fd` holds exactly `bytes`, read back from its start. A failed read holds
// nothing.
bool holds_bytes(int fd, std::string_view bytes) {
  std::string buffer(std::min<std::size_t>(bytes.size() + 1, std::size_t{1} << 20), '\0');
  std::size_t at = 0;
  while (true) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return at == bytes.size();
    const auto got = static_cast<std::size_t>(n);
    if (at + got > bytes.size() || bytes.compare(at, got, buffer.data(), got) != 0) return false;
    at += got;
  }
}

// Writes `bytes` into the file at `target` itself (made when `exists` is false), so it keeps
// its inode, and with it every name, its owner, group, permission bits and access list. Before
// anything of it is cut, its old bytes are kept in a flushed copy (keep_old_bytes), and room for
// the new ones is reserved, so a full disk fails while the file is whole. Where another program
// wrote the file meanwhile, the save stops before the first byte (ChangedDuringSave). Then the
// new bytes go over the old from the start, the file is cut to their length and flushed, and
// the copy is removed. A failure part-way puts the old bytes back from the copy and removes
// it; where that fails too, the error says that the file is incomplete and names the copy.
// Where the file, after the last flush, has another size, time or bytes than the save gave it,
// another program wrote it meanwhile: the error says so and names the copy, which stays. A
// kill part-way leaves the copy. A new file that fails is removed. Every failure names `path`.
FileStatus write_in_place(const std::string& path, const std::string& target, bool exists,
                          const std::string& bytes, const std::optional<FileStatus>& expected) {
  const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (exists ? 0 : O_CREAT | O_EXCL);
  Descriptor fd(::open(target.c_str(), flags, 0666));
  if (fd.get() < 0) fail(path);
  struct stat old;
  if (::fstat(fd.get(), &old) != 0) fail(path);
  if (expected && status_of(old) != *expected) throw changed_during_save(path);
  KeptCopy kept =
      old.st_size > 0
          ? keep_old_bytes(fd.get(), static_cast<std::uint64_t>(old.st_size), target, path)
          : KeptCopy{};
  std::size_t written = 0;
  bool touched = false;
  try {
    // The copy of a large file takes a while: another program may have written it meanwhile.
    // The reserve changes the file's time, so its status is taken again after it.
    struct stat reserved = old;
    if (!unchanged_since(fd.get(), old)) throw changed_during_save(path);
    // Reserved beyond the file's end, its length unchanged: nothing of it changes yet. A file
    // system that reserves nothing leaves a full disk to the writes.
    if (!bytes.empty() &&
        ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
      fail(path);
    if (::fstat(fd.get(), &reserved) != 0) fail(path);
    if (reserved.st_size != old.st_size) throw changed_during_save(path);
    if (const std::optional<InPlaceWriteFault>& fault = in_place_fault();
        fault && fault->before_first_byte)
      fault->before_first_byte();
    if (!unchanged_since(fd.get(), reserved)) throw changed_during_save(path);
    touched = true;
    write_into_file(fd.get(), bytes, path, written);
    struct stat mine, now;
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 ||
        ::fstat(fd.get(), &mine) != 0 || ::fsync(fd.get()) != 0 || ::fstat(fd.get(), &now) != 0)
      fail(path);
    // Another program's write between two of ours, or after the last, shows in the file's
    // size, its time, or its bytes (a write within our length in the same clock tick).
    if (!unchanged_since(fd.get(), mine) || !holds_bytes(fd.get(), bytes)) {
      std::string copy = std::move(kept.path);
      throw WrittenDuringSave(
          "another program wrote '" + path +
          "' while it was being saved, so it may hold parts of both texts: the text "
          "is still in the editor" +
          (copy.empty() ? std::string(", and the file held no text before the save.")
                        : ", and the file's old text is kept in '" + copy + "'."));
    }
    if (!fd.close()) fail(path);
    kept.drop();
    return status_of(now);
  } catch (const ChangedDuringSave&) {
    // Nothing of the new bytes is in the file: it is the other program's.
    kept.drop();
    throw;
  } catch (const WrittenDuringSave&) {
    // The other program's bytes are in the file too: it is left as it is, and so is the copy.
    throw;
  } catch (const IOError& e) {
    const int saved = errno;
    if (!exists) {
      ::unlink(target.c_str());
      throw;
    }
    if (touched && !put_back(fd.get(), kept, path, written))
      throw IOError(
          std::string(e.what()) + ". The file is incomplete: the text is still in the editor" +
          (kept.path.empty() ? std::string(".")
                             : ", and the file's old text is kept in '" + kept.path + "'."));
    // The file holds its old bytes again; with its old times, it is the file the window noted.
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    if (::futimens(fd.get(), times) != 0) {
      // Only the file's owner may set its times: another user's file shows a new one.
    }
    kept.drop();
    errno = saved;
    throw;
  }
}

// How a folder says no to a new name in it, where the file already under a name of its own may
// still take a write: no permission to add an entry, or a sibling's name over the length limit.
bool folder_refuses_sibling(int err) {
  return err == EACCES || err == EPERM || err == ENAMETOOLONG;
}

}  // namespace

FileStatus replace_user_file(const std::string& path, const std::string& bytes,
                             const std::optional<FileStatus>& expected) {
  const std::string target = write_target(path);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A file there that refuses us is refused as a write in place would refuse it, though a
  // rename over it needs only the folder's permission.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
    fail(path);
  // A file under another name too would lose that name's share of the new text.
  if (exists && old.st_nlink != 1) return write_in_place(path, target, exists, bytes, expected);

  const std::string old_acl = exists ? access_acl_of(target) : std::string();
  std::string tmp;
  Descriptor fd(open_sibling(target, tmp));
  if (fd.get() < 0) {
    if (exists ? folder_refuses_sibling(errno) : errno == ENAMETOOLONG)
      return write_in_place(path, target, exists, bytes, expected);
    // No file to write in place: the folder refused the new one.
    if (errno == EACCES || errno == EPERM || errno == EROFS) fail(parent_dir(target));
    fail(path);
  }
  if (exists && !takes_file_identity(fd.get(), old, old_acl)) {
    // The sibling would not be the same file to the folder's other users.
    fd.close();
    ::unlink(tmp.c_str());
    return write_in_place(path, target, exists, bytes, expected);
  }
  return rename_sibling_over(
      fd, tmp, target, path, [&] { write_all(fd.get(), bytes, path); },
      [&] {
        if (expected && file_status(target) != expected) throw changed_during_save(path);
      });
}

void set_in_place_write_fault(std::optional<InPlaceWriteFault> fault) {
  in_place_fault() = std::move(fault);
}

void remove_stale_temporaries(const std::string& path, int min_age_seconds) {
  const std::string dir = parent_dir(path);
  const std::string base_name = file_name(path);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (!is_write_temporary(name, base_name)) continue;
    std::string full = join(dir, name);
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime < min_age_seconds) continue;
    ::unlink(full.c_str());
  }
  ::closedir(d);
}

std::string move_aside(const std::string& path) {
  return rename_aside(path, path + ".damaged-" + format_local(Clock::now(), "%Y%m%d-%H%M%S"));
}

}  // namespace base
