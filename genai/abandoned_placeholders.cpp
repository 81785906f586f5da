#include "genai/abandoned_placeholders.hpp"

#include <unistd.h>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "genai/request_files.hpp"
#include "sessions/session_rules.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace genai_area {

void remove_abandoned_generated_files(VUZOVU& w) {
  const std::vector<std::string> empty =
      genai_area::empty_generated_files(base::join(base::current_dir(), "tmp"));
  if (empty.empty()) return;
  // A history that names a file keeps it; one that cannot be read may name any of them.
  std::string history;
  const std::string session_path = w._session_file_path();
  if (base::exists(session_path)) {
    try {
      history = base::read_file(session_path, sessions::kMaxSessionFileBytes);
    } catch (const std::exception& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
      return;
    }
  }
  for (const std::string& path : empty) {
    if (path == w.model_file || path == w.data_file) continue;
    if (history.find(base::basename(path)) != std::string::npos) continue;
    if (::unlink(path.c_str()) != 0)
      base::log::get(base::log::WINDOW_CHANNEL)
          .debug("could not remove the empty placeholder " + path);
  }
}

}  // namespace genai_area
