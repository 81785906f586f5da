// Feeds arbitrary bytes, as an attached image file, to the checks and the conversion to PNG
// of every offered kind (the seeds start one file of each): a refusal is an ImageDecodeError,
// anything else (another exception, a sanitizer report, the memory limit) is a fault, and so
// is a conversion whose PNG depends on what the stack held before it, which is how a decoder
// reading bytes it never wrote shows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "velda/genai/image_checks.hpp"
#include "velda/genai/image_convert.hpp"
#include "velda/genai/images.hpp"

namespace {

__attribute__((noinline)) void paint_stack(unsigned char value) {
  volatile unsigned char area[256 * 1024];
  for (auto& byte : area) byte = value;
}

// The PNG of `bytes`, or "refused".
std::string converted(std::string_view bytes, const std::string& mime, unsigned char paint) {
  paint_stack(paint);
  try {
    return velda::genai::convert_to_png(bytes, mime);
  } catch (const velda::genai::ImageDecodeError& e) {
    if (!*e.what()) __builtin_trap();  // every refusal has a reason
    return "refused";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string mime = velda::genai::image_mime(bytes);
  if (mime.empty()) return 0;
  if (mime == "image/png" || mime == "image/jpeg") {
    // Sent as they are: checked only.
    try {
      velda::genai::check_image(bytes, mime, velda::genai::kAnyPixels);
    } catch (const velda::genai::ImageDecodeError& e) {
      if (!*e.what()) __builtin_trap();
    }
    return 0;
  }
  if (converted(bytes, mime, 0x00) != converted(bytes, mime, 0xFF)) __builtin_trap();
  return 0;
}
