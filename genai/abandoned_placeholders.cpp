/*
 * Deletes the stale empty placeholders under the current folder's "tmp", sparing the two files
 * this window's editors are bound to; a failed unlink is only logged at debug level.
 */
#include "genai/abandoned_placeholders.hpp"

#include <unistd.h>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "genai/request_files.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace genai_area {

void remove_abandoned_generated_files(VUZOVU& w) {
  for (const std::string& path : genai_area::stale_placeholders(
           base::join(base::current_dir(), "tmp"), std::chrono::system_clock::now())) {
    if (path == w.model_file || path == w.data_file) continue;
    if (::unlink(path.c_str()) != 0)
      base::log::get(base::log::WINDOW_CHANNEL)
          .debug("could not remove the empty placeholder " + path);
  }
}

}  // namespace genai_area
