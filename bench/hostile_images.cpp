// Tiny image files whose headers declare about 40 megapixels (a 54-byte BMP, a 43-byte GIF,
// a 90-byte animated WebP, and the GIF and WebP padded to about 2.5 KB, or filled with 1.3
// million frames of one pixel), and a palette BMP that uses colours its palette lacks: the time
// the product's image loading takes to refuse each, for a provider that takes none of these
// kinds as they are (so each would be converted to PNG), with the peak memory of the run.
// Run: build/bench_hostile_images
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "tests/genai_pkg/hostile_image_files.hpp"
#include "velda/genai/images.hpp"
#include "velda/genai/provider_error.hpp"

using namespace hostile_images;

int main() {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("hostile_images." + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);
  std::string rows;
  for (int i = 0; i < 256; ++i) rows += char(i);
  struct File {
    const char* target;
    std::string name;
    std::string bytes;
    double limit_ms = 10;
  };
  // Nearly 20 MB of frames of one pixel each on the canvas of tiny.gif: what they cover is
  // counted over the whole file.
  std::string frames = tiny_gif();
  frames.pop_back();
  const std::string frame =
      "\x2c" + le(0, 4) + le(1, 2) + le(1, 2) + std::string(1, '\0') + kOneRedPixel;
  while (frames.size() + frame.size() < (19u << 20)) frames += frame;
  frames += ";";
  const std::vector<File> files = {
      {"tiny_bmp_refused", "tiny.bmp", bmp40(6000, 6600, 24, {}, "")},
      {"tiny_gif_refused", "tiny.gif", tiny_gif()},
      {"tiny_webp_refused", "tiny.webp", tiny_webp()},
      {"padded_gif_refused", "padded.gif", with_comment(tiny_gif(), 2400)},
      {"padded_webp_refused", "padded.webp", with_unknown_chunk(tiny_webp(), 2400)},
      {"palette_overrun_refused", "overrun.bmp",
       bmp40(16, 16, 8, {{0, 0, 255}, {0, 255, 0}}, rows)},
      {"many_frames_gif_refused", "many frames.gif", frames, 1000},
  };
  // Only PNG and JPEG go as they are.
  velda::genai::AcceptedImages accepted{{"image/png", "image/jpeg"}, false};
  struct Worst {
    const char* target;
    double ms, limit_ms;
  };
  std::vector<Worst> worst;
  for (const auto& file : files) {
    const std::string path = dir + "/" + file.name;
    base::write_file(path, file.bytes);
    std::vector<double> seconds;
    std::string outcome;
    for (int round = 0; round < 5; ++round) {
      const auto start = std::chrono::steady_clock::now();
      try {
        velda::genai::load_images({path}, accepted);
        outcome = "sent";
      } catch (const velda::genai::ProviderError& e) {
        outcome = e.message();
      }
      seconds.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%s (%zu bytes): %s\n", file.name.c_str(), file.bytes.size(), outcome.c_str());
    const bench::Spread s = bench::spread(seconds);
    bench::print_spread(file.name.c_str(), s, "ms", 1000);
    worst.push_back({file.target, outcome == "sent" ? 1e9 : s.max * 1000, file.limit_ms});
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::filesystem::remove_all(dir);
  for (const Worst& w : worst) bench::target(w.target, w.ms, w.limit_ms, "ms");
  bench::target("peak_memory", usage.ru_maxrss / 1024.0, 100, "MB");
}
