#pragma once
// Checks an image file's own structure before any decoder sees it. The decoders trust their
// input: stb_image reads zeros past the end of the data and colours from an unfilled stack
// palette, and GIF and WebP canvases are drawn without frame data, so a 54-byte file could
// become a 40-megapixel picture and a damaged one could carry process memory to a provider.
// Each check refuses, with a reason, a file whose picture data is missing, cut short or
// inconsistent with its header, and returns the picture's size as the header gives it.
#include <string>
#include <string_view>

namespace velda::genai {

struct PictureSize {
  unsigned long long width = 0;
  unsigned long long height = 0;
};

// The most pixels a picture may have for each byte of its file. The codings reach far less
// for real pictures (GIF's LZW tops out near 11,000 pixels a byte, deflate near 8,000 at one
// bit a pixel, JPEG near 500); beyond it a header declares more than the file holds, and
// decoding it would cost time and memory for padding.
inline constexpr unsigned long long kMaxPixelsPerFileByte = 16'384;

// No pixel limit: the file is sent as it is, and the provider decodes it.
inline constexpr unsigned long long kAnyPixels = ~0ull;

// Refuses an empty picture, one of more than `max_pixels`, and one larger than `file_bytes`
// can hold. Throws ImageDecodeError.
void check_coded_size(PictureSize size, unsigned long long file_bytes,
                      unsigned long long max_pixels);

// Each refuses what its decoder would read past the data, or could not read as it is meant to,
// and returns the size of the picture the decoder would give (for GIF and WebP the canvas).
// Each runs check_coded_size as soon as the header gives the size, before looking at any
// pixel data. They throw ImageDecodeError and read nothing outside `bytes`.
PictureSize check_bmp(std::string_view bytes, unsigned long long max_pixels);
PictureSize check_gif(std::string_view bytes, unsigned long long max_pixels);
PictureSize check_webp(std::string_view bytes, unsigned long long max_pixels);
PictureSize check_png(std::string_view bytes, unsigned long long max_pixels);
PictureSize check_jpeg(std::string_view bytes, unsigned long long max_pixels);

// stb_image reads the palette of a BMP with a 12-byte header as 4 colours shorter than it is,
// leaving those entries unfilled. For such a file (checked by check_bmp), the same picture with
// a 40-byte header, which it reads whole; otherwise empty.
std::string bmp_with_full_palette(std::string_view bytes);

// The check of the media type `mime` (see image_mime). TIFF has none here: libtiff reads its
// directories, and decode_tiff bounds the size it finds there.
void check_image(std::string_view bytes, const std::string& mime, unsigned long long max_pixels);

}  // namespace velda::genai
