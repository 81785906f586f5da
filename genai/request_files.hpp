#pragma once
// The file names of GenAI requests, kept apart from the window: the file-safe request time,
// the pair of generated files (reserved by creating them, so two requests in flight never
// share a name), and the targets of applied Ask revisions.
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace genai_area {

// "2024-05-01 13:45:07" -> "2024-05-01_13-45-07": every ":" made "-", every blank "_".
std::string file_safe_timestamp(const std::string& display_timestamp);

// A generated pair in `folder`: "gen_velda_<safe_ts>.mod"/".dat", or with "_<n>" before the
// extensions for the first n at which neither exists. Both files are created empty and
// exclusively, so a concurrent request moves on to the next pair.
struct GeneratedPair {
  std::string model_path;
  std::string data_path;
  struct stat model_reserved {};
  struct stat data_reserved {};
};
GeneratedPair reserve_generated_pair(const std::string& folder, const std::string& safe_ts);

// The empty regular files in `folder` whose names begin "gen_velda_" (links not followed),
// as paths; none when the folder cannot be listed.
std::vector<std::string> empty_generated_files(const std::string& folder);

// Whether a reserved file was written since it was reserved (also with empty content).
bool written_since(const std::string& path, const struct stat& reserved);

// Removes an earlier request timestamp (and its counter) from the end of a file name:
// "plan_2024-05-06_07-08-09_2" -> "plan". A name that is nothing but a suffix stays.
std::string strip_ts_suffix(const std::string& name);

// `folder`/<name>_<ts><ext>, or <name>_<ts>_<n><ext> for the first n not taken.
std::string revision_target(const std::string& folder, const std::string& name,
                            const std::string& ts, const std::string& ext);

}  // namespace genai_area
