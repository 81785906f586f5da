#include "editors/file_text.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/error.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"

namespace editors {

std::string editor_text(const tk::Widget& editor, const char* end_index) {
  return editor.call({"get", "1.0", end_index});
}

std::string editor_text_stripped(const tk::Widget& editor) {
  return base::rstrip_newlines(editor_text(editor));
}

namespace {

// Between the separators of one program edit: Tk's own separators (between a delete and the
// insert that follows it, say) are off, and the editor's setting comes back however the edit
// ends.
class OneUndoStep {
 public:
  explicit OneUndoStep(const tk::Widget& editor)
      : editor_(editor), auto_separators_(editor.cget("-autoseparators")) {
    editor_.call({"edit", "separator"});
    editor_.configure({"-autoseparators", 0});
  }
  ~OneUndoStep() {
    try {
      editor_.configure({"-autoseparators", auto_separators_});
      editor_.call({"edit", "separator"});
    } catch (const tk::TclError&) {
      // The editor went with the edit (the window is closing): nothing is left to mark.
    }
  }
  OneUndoStep(const OneUndoStep&) = delete;
  OneUndoStep& operator=(const OneUndoStep&) = delete;

 private:
  const tk::Widget& editor_;
  std::string auto_separators_;
};

}  // namespace

void as_one_undo_step(const tk::Widget& editor, const std::function<void()>& edit) {
  OneUndoStep step(editor);
  edit();
}

void replace_editor_text(const tk::Widget& editor, const std::string& text) {
  as_one_undo_step(editor, [&] {
    editor.call({"delete", "1.0", "end"});
    editor.call({"insert", "end", text});
  });
}

namespace {

[[noreturn]] void fail(int error, const std::string& path) {
  throw base::IOError("[Errno " + std::to_string(error) + "] " + std::strerror(error) + ": '" +
                      path + "'");
}

// Creates `path` and its missing parents; an existing folder is no failure.
void make_dirs(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    fail(EEXIST, path);
  }
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) make_dirs(path.substr(0, slash));
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) fail(errno, path);
}

}  // namespace

std::optional<base::FileStatus> status_if_holding(const std::string& path, std::string_view bytes) {
  const std::optional<base::FileStatus> status = base::file_status(path);
  if (!status || status->size != bytes.size()) return std::nullopt;
  try {
    if (base::read_file(path, bytes.size()) == bytes) return status;
  } catch (const std::exception&) {
    // Not readable as it stands: the caller treats it as holding other bytes.
  }
  return std::nullopt;
}

bool file_holds_exactly(const std::string& path, std::string_view bytes) {
  return status_if_holding(path, bytes).has_value();
}

std::string ensure_working_folder() {
  std::string folder = base::join(base::current_dir(), "tmp");
  make_dirs(folder);
  return folder;
}

std::string working_file_path(const std::optional<std::string>& given,
                              const std::optional<std::string>& bound, const std::string& folder,
                              const char* name) {
  if (given && !given->empty()) return *given;
  if (bound && !bound->empty()) return *bound;
  return base::join(folder, name);
}

}  // namespace editors
