// The size rules every checked picture meets, and the choice of check by media type.
#include "velda/genai/image_checks.hpp"

#include "velda/genai/image_convert.hpp"

namespace velda::genai {

void check_coded_size(PictureSize size, unsigned long long file_bytes,
                      unsigned long long max_pixels) {
  if (size.width == 0 || size.height == 0) throw ImageDecodeError("the picture is empty");
  // Both sides fit in 32 bits, so the product cannot overflow.
  const unsigned long long pixels = size.width * size.height;
  const std::string pixels_text = std::to_string(size.width) + "x" + std::to_string(size.height);
  if (pixels > max_pixels)
    throw ImageDecodeError("the picture has " + pixels_text +
                           " pixels, more than can be converted");
  if (pixels / kMaxPixelsPerFileByte >= file_bytes)
    throw ImageDecodeError("the file's " + std::to_string(file_bytes) +
                           " bytes are too few for a picture of " + pixels_text + " pixels");
}

void check_image(std::string_view bytes, const std::string& mime, unsigned long long max_pixels) {
  if (mime == "image/bmp") check_bmp(bytes, max_pixels);
  if (mime == "image/gif") check_gif(bytes, max_pixels);
  if (mime == "image/webp") check_webp(bytes, max_pixels);
  if (mime == "image/png") check_png(bytes, max_pixels);
  if (mime == "image/jpeg") check_jpeg(bytes, max_pixels);
}

}  // namespace velda::genai
