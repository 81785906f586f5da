#pragma once
// Where the running program's own files lie: the folder of its executable and the data that
// ships with it (icon, documents, examples), found from there, so that an installed copy
// keeps working wherever its prefix is moved.
#include <optional>
#include <string>

namespace base {

// The folder of the running executable; throws IOError when the system cannot say.
std::string executable_dir();

// The program's data folder: "<exe>/../share/corvane" of an installed copy, else
// "<exe>/share/corvane" of the build tree; none when neither exists.
std::optional<std::string> program_data_dir();

// A file or folder inside the data folder; none when there is no data folder.
std::optional<std::string> program_data_path(const std::string& relative);

}  // namespace base
