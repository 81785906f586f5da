#pragma once
// File-system places: the per-user configuration folder, the working folder, whole-file I/O.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace base {

// The per-user configuration folder of an application (XDG rules on Linux, the
// Application Support folder on macOS); empty when it cannot be determined.
std::string user_config_dir(const std::string& app_name);
// The per-user cache folder of an application (XDG_CACHE_HOME or ~/.cache on Linux, Caches in
// the Library on macOS); empty when it cannot be determined.
std::string user_cache_dir(const std::string& app_name);
std::string current_dir();
std::string join(const std::string& a, const std::string& b);
bool is_regular_file(const std::string& path);
bool exists(const std::string& path);

// The largest file a reader of user-named files takes; a model or data file is far smaller.
constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;

// Reads a whole regular file of at most `limit` bytes; throws IOError with the system's
// reason, or naming why a FIFO, device, folder or larger file is refused (before any read
// could block or exhaust memory).
std::string read_file(const std::string& path, std::size_t limit = kMaxReadBytes);
// What a file's status tells of its bytes without reading them: where it lives, its size and
// when it was last written, to the nanosecond. Two equal statuses of one path mean that no one
// wrote the file in between, short of a rewrite of the same size within one tick of the file
// system's clock (a few milliseconds); a file replaced by a rename has another inode.
struct FileStatus {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  bool operator==(const FileStatus&) const = default;
};

// The status of the regular file at `path`, a link followed; none for anything else or nothing.
std::optional<FileStatus> file_status(const std::string& path);

// Writes a whole file (created or truncated); throws IOError with the system's reason.
void write_file(const std::string& path, const std::string& bytes);
// Writes through an exclusively created sibling, named `path`'s file name, ".", digits and
// ".tmp", that is flushed to the disk and renamed over `path`: a reader, or the file after a
// kill at any moment, has the old bytes or the new ones, whole. A link is written through to
// its target, so it stays a link. The file keeps its permission bits, and its owner and group
// where the system lets us set them. A failed write removes the sibling it made and leaves the
// file as it was; its IOError gives the system's reason and names `path`. Gives the new file's
// status.
FileStatus write_file_atomic(const std::string& path, const std::string& bytes);
// The same, the bytes given in pieces: `produce(put)` calls put() with each piece in order.
FileStatus write_file_atomic(
    const std::string& path,
    const std::function<void(const std::function<void(std::string_view)>&)>& produce);
// A save of a file written in place that stopped before any of its bytes went into the file,
// because another program wrote the file while the save made its copy and reserved room: the
// file holds that program's bytes, and nothing of the save's.
class ChangedDuringSave : public IOError {
 public:
  using IOError::IOError;
};

// A file the user named (a model, data or exported file), written as write_file_atomic does
// wherever the new file is the same file to everyone: the folder takes a new file beside it,
// the file has no other name, and the new file can be given its owner, group, permission bits
// and access list (root may give any; another user only a file of their own, in a group of
// theirs). Anywhere else the file is written in place, so it keeps all of these and its other
// names. Its old bytes are first kept in a flushed copy, "<name>.before-save-<local time>",
// beside it where the folder takes one, else in the user's cache folder under "corvane" (0700,
// the copy 0600); where neither place takes it, nothing is written and the error names both
// folders and why each refused (the system's reason, or that the cache folder is a link, not a
// folder, or another user's). Then room for the new bytes is reserved, so a full disk fails
// with the file whole. The file's status is compared with the one it had when the save opened
// it after the copy and again right before the first new byte: another program's write in
// between throws ChangedDuringSave, the copy removed. Then the new bytes are written and
// flushed, and the copy removed. A failure part-way puts the old bytes back (and the old
// times, where the user may set them) and gives the usual error; where they cannot be put
// back, the error adds that the file is incomplete, that the text is still in the editor, and
// names the copy. After the last flush the file's size, time and bytes are compared with what
// the save wrote: where another program wrote it meanwhile, the error says so, that the text
// is still in the editor, and names the copy, which stays. A kill part-way leaves the copy. A
// link is written through to its target either way. A file there that the user may not write
// is refused as writing it in place would be ("[Errno 13] Permission denied: '<path>'"), not
// replaced: renaming over it needs only the folder's permission. A new file that the folder
// refuses names the folder ("[Errno 13] Permission denied: '<folder>'"); every other failure
// names `path`. Gives the file's new status.
// With `expected` (the status the caller saw when it last looked at the file), a file whose
// status is another when the save opens it, or right before the new file takes its name,
// throws ChangedDuringSave with nothing written either.
FileStatus replace_user_file(const std::string& path, const std::string& bytes,
                             const std::optional<FileStatus>& expected = std::nullopt);
// For tests of what a failing disk or a kill leaves of a file written in place: once
// `after_bytes` bytes have gone into the file in one save (the new bytes, then the old ones when
// they are put back), each further write first asks `fault`, which gives 0 to let it go on or an
// errno value to fail it with that reason, or ends the process as a kill would. Set it only
// while no save runs; none is set by default.
// `before_first_byte`, where set, runs right before the check that comes before the first new
// byte, so a test can write the file there as another program would.
struct InPlaceWriteFault {
  std::size_t after_bytes = 0;
  std::function<int()> fault;
  std::function<void()> before_first_byte;
};
void set_in_place_write_fault(std::optional<InPlaceWriteFault> fault);
// Removes the siblings that write_file_atomic left beside `path` (a killed or failed write)
// once they are older than `min_age_seconds`, so a live write elsewhere is left alone.
void remove_stale_temporaries(const std::string& path, int min_age_seconds = 60);
// Moves what lies at `path` (a file, link or folder) aside to `path` + ".damaged-" + local
// time, with "-N" added when that name is taken, and returns the new path. Throws IOError.
std::string move_aside(const std::string& path);

}  // namespace base
