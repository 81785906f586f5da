#pragma once
// How model and data files meet the editors: reading a file as editor text, taking an
// editor's text, and the shared working folder "tmp".
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_file.hpp"
#include "tk/widget.hpp"

namespace editors {

// Reads a whole file as UTF-8 text with CR LF and lone CR made LF. Throws base::IOError with
// the system's reason when the file cannot be read or is not valid UTF-8.
using base::read_text_file;

// The editor's text from "1.0" to `end_index` ("end" includes Tk's own final newline).
std::string editor_text(const tk::Widget& editor, const char* end_index = "end");

// The editor's whole text with every line feed at its end removed.
std::string editor_text_stripped(const tk::Widget& editor);

// Runs `edit` (calls that change the editor's text) as one undo step of its own: an undo
// separator before and after it, and none of Tk's own inside it. Tk 8.6 adds no separator
// between two `replace` calls, even with an undo between them, nor between an `insert` and
// typing that follows it, but does add one between a `delete` and the `insert` after it: one
// Ctrl+Z would take back too much, or empty the editor.
void as_one_undo_step(const tk::Widget& editor, const std::function<void()>& edit);

// Replaces the whole text of an editor as one undo step; the change joins its undo history.
void replace_editor_text(const tk::Widget& editor, const std::string& text);

// Whether `path` is a regular file whose bytes are exactly `bytes`. Sizes are compared first,
// so a file of another size is not read; a file that cannot be read holds nothing.
bool file_holds_exactly(const std::string& path, std::string_view bytes);
// The same, giving the file's status, read before its bytes, when it holds them.
std::optional<base::FileStatus> status_if_holding(const std::string& path, std::string_view bytes);

// The folder "tmp" under the current working directory, created with any missing parents.
// Throws base::IOError with the system's reason when it cannot be made.
std::string ensure_working_folder();

// The working files in that folder: where an editor bound to no file is written for a solve
// or a request.
inline constexpr const char* WORKING_MODEL_NAME = "temp_model.mod";
inline constexpr const char* WORKING_DATA_NAME = "temp_data.dat";

// The file an editor's text is written to: the path given for this request when there is
// one, else the editor's own file, else the working file `name` in `folder`.
std::string working_file_path(const std::optional<std::string>& given,
                              const std::optional<std::string>& bound, const std::string& folder,
                              const char* name);

}  // namespace editors
