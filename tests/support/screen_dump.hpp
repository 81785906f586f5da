#pragma once
// Screenshots as the X server draws them: an X window dump (xwd) of the screen or of one
// window, written to a file kept as a test artefact, and its pixels read back as "#rrggbb".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "base/paths.hpp"

namespace corvane_test {

class ScreenDump {
 public:
  explicit ScreenDump(std::string bytes) : bytes_(std::move(bytes)) {}
  bool valid() const { return bytes_.size() >= 100 && field(11) == 32; }
  int width() const { return static_cast<int>(field(4)); }
  int height() const { return static_cast<int>(field(5)); }
  std::string pixel(int x, int y) const {
    size_t at = field(0) + field(19) * 12 + static_cast<size_t>(y) * field(12) + x * 4;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes_.at(at + i)); };
    bool lsb_first = field(7) == 0;
    unsigned r = lsb_first ? byte(2) : byte(1), g = lsb_first ? byte(1) : byte(2),
             b = lsb_first ? byte(0) : byte(3);
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", r, g, b);
    return out;
  }
  // The colour most pixels of the rectangle have.
  std::string dominant(int x0, int y0, int x1, int y1) const {
    std::map<std::string, int> count;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) ++count[pixel(x, y)];
    std::string best;
    int most = -1;
    for (const auto& [colour, n] : count)
      if (n > most) best = colour, most = n;
    return best;
  }

 private:
  size_t field(int i) const {
    size_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes_.at(i * 4 + k));
    return v;
  }
  std::string bytes_;
};

// Whether xwd can be run here (screenshot tests skip without it).
inline bool have_xwd() {
  return std::system("command -v xwd >/dev/null 2>&1") == 0;
}

// The folder where screenshots are kept: build/artefacts.
inline std::string artefact_dir() {
  std::string dir = std::string(CORVANE_BUILD_DIR) + "/artefacts";
  std::filesystem::create_directories(dir);
  return dir;
}

// Dumps the X window `window_id` ("root" for the whole screen) to artefacts/`name`.xwd and
// reads it back; an invalid dump when xwd failed.
inline ScreenDump dump_window(const std::string& window_id, const std::string& name) {
  std::string file = artefact_dir() + "/" + name + ".xwd";
  std::string which = window_id == "root" ? "-root" : "-id " + window_id;
  if (std::system(("xwd " + which + " -silent -out '" + file + "'").c_str()) != 0)
    return ScreenDump("");
  return ScreenDump(base::read_file(file));
}

}  // namespace corvane_test
