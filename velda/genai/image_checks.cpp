// The size rules every checked picture meets, and the choice of check by media type.
#include "velda/genai/image_checks.hpp"

#include "velda/genai/image_convert.hpp"

namespace velda::genai {

// An empty picture is refused before the pixel count; for example, a limit of 16,000,000 refuses
// 5000x4000 (20,000,000 pixels).
void check_coded_size(PictureSize size, unsigned long long max_pixels) {
  if (size.width == 0 || size.height == 0) throw ImageDecodeError("the picture is empty");
  // Both sides fit in 32 bits, so the product cannot overflow.
  const unsigned long long pixels = size.width * size.height;
  const std::string pixels_text = std::to_string(size.width) + "x" + std::to_string(size.height);
  if (pixels > max_pixels)
    throw ImageDecodeError("the picture has " + pixels_text +
                           " pixels, more than can be converted");
}

// A canvas of 8192x8192 (67,108,864 pixels) exceeds the ordinary size, and 67,108,864 / 16 =
// 4,194,304, so frames covering 4,000,000 pixels are refused while 4,194,304 are accepted;
// canvases of up to 16,777,216 pixels always pass.
void check_canvas_cover(PictureSize canvas, unsigned long long covered) {
  const unsigned long long pixels = canvas.width * canvas.height;
  if (pixels > kOrdinaryCanvasPixels && pixels / kCanvasPerCoveredPixel > covered)
    throw ImageDecodeError("the canvas has " + std::to_string(canvas.width) + "x" +
                           std::to_string(canvas.height) + " pixels but its frames cover only " +
                           std::to_string(covered) + " of them");
}

// Types without a check here, TIFF among them, get an empty size and no check at all.
PictureSize check_image(std::string_view bytes, const std::string& mime,
                        unsigned long long max_pixels) {
  if (mime == "image/bmp") return check_bmp(bytes, max_pixels);
  if (mime == "image/gif") return check_gif(bytes, max_pixels);
  if (mime == "image/webp") return check_webp(bytes, max_pixels);
  if (mime == "image/png") return check_png(bytes, max_pixels);
  if (mime == "image/jpeg") return check_jpeg(bytes, max_pixels);
  return {};
}

}  // namespace velda::genai
