#pragma once
// Turns an attached image that a provider does not take into PNG: BMP and GIF through
// stb_image, TIFF through libtiff, WebP through libwebp's animation decoder (which reads still
// files too). An animated image gives its first frame, a multi-page TIFF its first page.
#include <stdexcept>
#include <string>
#include <string_view>

namespace velda::genai {

// Largest picture converted, in pixels (about 8K by 5K): the decoded pixels of a 20 MB file
// could otherwise take gigabytes.
inline constexpr unsigned long long kMaxConvertPixels = 40'000'000ull;

// A decoder refused the file; what() says why, without the file's name.
class ImageDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The PNG file of the image `bytes` of media type `mime` (image/bmp, image/gif, image/tiff,
// image/webp, image/png or image/jpeg). Throws ImageDecodeError.
std::string convert_to_png(std::string_view bytes, const std::string& mime);

// Whether a GIF holds more than one frame, by walking its blocks without decoding.
bool gif_is_animated(std::string_view bytes);

}  // namespace velda::genai
