#pragma once
// The file names of GenAI requests, kept apart from the window: the file-safe request time,
// the pair of generated files (reserved by creating them, so two requests in flight never
// share a name), and the targets of applied Ask revisions.
#include <sys/stat.h>

#include <chrono>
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

// How long a Generate may hold its reserved pair: far longer than its provider calls and
// solves take, so an empty pair older than this was left by a process that ended half-way.
// Only the age tells: windows in one folder share tmp/ and keep no record of each other's
// requests.
inline constexpr std::chrono::hours kPlaceholderHold{24};

// The placeholders in `folder` that no Generate can still hold, as paths: empty regular files
// named "gen_velda_*" (links not followed), last modified more than kPlaceholderHold before
// `now`, whose partner (the .dat of a .mod, the .mod of a .dat) is empty or missing. A
// generated model is never empty, so an empty file beside a written one is a generation's
// data, not a placeholder. None when the folder cannot be listed.
std::vector<std::string> stale_placeholders(const std::string& folder,
                                            std::chrono::system_clock::time_point now);

// Whether a reserved file was written since it was reserved (also with empty content).
bool written_since(const std::string& path, const struct stat& reserved);

// Removes an earlier request timestamp (and its counter) from the end of a file name:
// "plan_2024-05-06_07-08-09_2" -> "plan". A name that is nothing but a suffix stays.
std::string strip_ts_suffix(const std::string& name);

// `folder`/<name>_<ts><ext>, or <name>_<ts>_<n><ext> for the first n not taken.
std::string revision_target(const std::string& folder, const std::string& name,
                            const std::string& ts, const std::string& ext);

}  // namespace genai_area
