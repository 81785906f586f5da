// Tiny image files whose headers declare about 40 megapixels (a 54-byte BMP, a 43-byte GIF,
// a 90-byte animated WebP), and a palette BMP that uses colours its palette lacks: the time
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
  };
  const std::vector<File> files = {
      {"tiny_bmp_refused", "tiny.bmp", bmp40(6000, 6600, 24, {}, "")},
      {"tiny_gif_refused", "tiny.gif", tiny_gif()},
      {"tiny_webp_refused", "tiny.webp", tiny_webp()},
      {"palette_overrun_refused", "overrun.bmp",
       bmp40(16, 16, 8, {{0, 0, 255}, {0, 255, 0}}, rows)},
  };
  // Only PNG and JPEG go as they are.
  velda::genai::AcceptedImages accepted{{"image/png", "image/jpeg"}, false};
  std::vector<std::pair<const char*, double>> worst;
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
    worst.emplace_back(file.target, outcome == "sent" ? 1e9 : s.max * 1000);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::filesystem::remove_all(dir);
  for (const auto& [target, ms] : worst) bench::target(target, ms, 10, "ms");
  bench::target("peak_memory", usage.ru_maxrss / 1024.0, 100, "MB");
}
