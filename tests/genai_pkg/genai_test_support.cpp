/*
 * Implements the shared test pieces. A log capture raises the "velda.genai" logger to DEBUG and
 * collects its records through a handler, under a mutex. A fixture makes a fresh folder under /tmp
 * and puts the package timeouts back afterwards. In-memory encoders write the same 2 x 2 pixels as
 * PNG, JPEG, GIF and WebP files. Each fixture owns its folder and removes it with all its contents
 * on destruction.
 */
#include "tests/genai_pkg/genai_test_support.hpp"

#include <stb_image_write.h>
#include <webp/encode.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/genai_pkg/hostile_image_files.hpp"

namespace genai_test {

// The old level is kept so the destructor can restore it. The handler appends under the mutex
// because records can arrive from other threads, such as a method call run on a worker.
LogCapture::LogCapture() {
  base::log::Logger& root = base::log::get("velda.genai");
  old_level_ = root.level();
  root.set_level(base::log::DEBUG);
  id_ = root.add_handler([this](const base::log::Record& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(r);
  });
}

// The handler is removed before the level is restored, so no record reaches this object once it is
// gone.
LogCapture::~LogCapture() {
  base::log::Logger& root = base::log::get("velda.genai");
  root.remove_handler(id_);
  root.set_level(old_level_);
}

// Returns a copy taken under the lock, so callers can read it while records keep arriving.
std::vector<base::log::Record> LogCapture::records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::string LogCapture::all_text() const {
  std::string out;
  for (const auto& r : records()) out += r.channel + " " + r.format() + "\n";
  return out;
}

// mkdtemp replaces the six X's of the array in place and creates that folder, so each fixture gets
// its own. The current timeouts are saved so a test may change them freely.
GenaiTest::GenaiTest() {
  char pattern[] = "/tmp/genai_pkg_XXXXXX";
  dir_ = ::mkdtemp(pattern);
  saved_limits_ = velda::genai::timeouts();
}

GenaiTest::~GenaiTest() {
  velda::genai::set_timeouts(saved_limits_);
  std::filesystem::remove_all(dir_);
}

// progress appends to the fixture's `lines`, so the returned options must not outlive the fixture.
velda::genai::CallOptions GenaiTest::options(const std::string& provider,
                                             const std::string& model) {
  return {.model_name = model,
          .llm_provider = provider,
          .progress = [this](const std::string& line) { lines.push_back(line); }};
}

// Files are read in the directory iterator's unspecified order, so callers can search the text but
// not rely on the order of its parts.
std::string GenaiTest::all_files() const {
  std::string out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out += text.str();
  }
  return out;
}

namespace {

// 2 x 2 pixels, RGBA: red, green, blue, white.
const unsigned char kFourColours[] = {255, 0, 0,   255, 0,   255, 0,   255,
                                      0,   0, 255, 255, 255, 255, 255, 255};

// Sink for stb's *_to_func writers: `context` is the output string, and each chunk the writer
// emits is appended to it.
void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

}  // namespace

std::string png_bytes() {
  std::string out;
  // The arguments are 2 x 2 pixels with 4 channels and a row stride of 8 bytes, that is 2 pixels
  // times 4 bytes.
  stbi_write_png_to_func(append, &out, 2, 2, 4, kFourColours, 8);
  return out;
}

std::string jpeg_bytes() {
  std::string out;
  // The last argument is the JPEG quality, on stb's 1 to 100 scale.
  stbi_write_jpg_to_func(append, &out, 2, 2, 4, kFourColours, 90);
  return out;
}

std::string gif_bytes() {
  // A 2 x 2 canvas over the palette {red, black}, then two red 1 x 1 frames at its top left.
  using namespace hostile_images;
  std::string out = "GIF89a" + le(2, 2) + le(2, 2) + std::string("\x80\0\0", 3);
  out += std::string("\xff\0\0\0\0\0", 6);
  const std::string frame = "\x2c" + le(0, 4) + le(1, 2) + le(1, 2) + std::string(1, '\0');
  return out + frame + kOneRedPixel + frame + kOneRedPixel + ";";
}

std::string webp_bytes() {
  uint8_t* encoded = nullptr;
  // The stride is again 8 bytes per row. The encoder allocates `encoded`, so it is copied into the
  // string before WebPFree releases it.
  const size_t size = WebPEncodeLosslessRGBA(kFourColours, 2, 2, 8, &encoded);
  std::string out(reinterpret_cast<char*>(encoded), size);
  WebPFree(encoded);
  return out;
}

// Binary mode keeps the bytes exactly as given, with no newline translation.
void write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace genai_test
