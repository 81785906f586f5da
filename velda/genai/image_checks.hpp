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

// No pixel limit: the file is sent as it is, and the provider decodes it.
inline constexpr unsigned long long kAnyPixels = ~0ull;

// Refuses an empty picture and one of more than `max_pixels`. Throws ImageDecodeError.
void check_coded_size(PictureSize size, unsigned long long max_pixels);

// A GIF or WebP decoder paints its whole canvas, whatever the frames on it cover, so a file of
// a few kilobytes could declare a canvas of 40 megapixels and one pixel of picture, and take
// seconds and hundreds of megabytes to decode into a blank PNG. Where a file is decoded here,
// a canvas of more than kOrdinaryCanvasPixels is refused when it has more than
// kCanvasPerCoveredPixel times the pixels its frames cover together.
inline constexpr unsigned long long kOrdinaryCanvasPixels = 1ull << 24;  // 4096 x 4096
inline constexpr unsigned long long kCanvasPerCoveredPixel = 16;
void check_canvas_cover(PictureSize canvas, unsigned long long covered);

// Each refuses what its decoder would read past the data, or could not read as it is meant to,
// and returns the size of the picture the decoder would give (for GIF and WebP the canvas).
// Each runs check_coded_size as soon as the header gives the size, before looking at any
// pixel data. They throw ImageDecodeError and read nothing outside `bytes`. A JPEG without
// its end marker is taken when its picture data is whole (see jpeg_scan.hpp).
PictureSize check_bmp(std::string_view bytes, unsigned long long max_pixels);
PictureSize check_gif(std::string_view bytes, unsigned long long max_pixels);
PictureSize check_webp(std::string_view bytes, unsigned long long max_pixels);
PictureSize check_png(std::string_view bytes, unsigned long long max_pixels);
PictureSize check_jpeg(std::string_view bytes, unsigned long long max_pixels);

// stb_image reads the palette of a BMP with a 12-byte header as 4 colours shorter than it is,
// leaving those entries unfilled. For such a file (checked by check_bmp), the same picture with
// a 40-byte header, which it reads whole; otherwise empty.
std::string bmp_with_full_palette(std::string_view bytes);

// The pixels the frames of a GIF or WebP (checked by check_gif or check_webp) cover together:
// for a GIF, what each frame's picture data gives, up to the frame's size; for a WebP, the
// size of each frame's picture (a still WebP's one picture is its canvas). The count takes
// time in proportion to the file's bytes, whatever the frames declare.
unsigned long long gif_frames_cover(std::string_view bytes);
unsigned long long webp_frames_cover(std::string_view bytes);

// The check of the media type `mime` (see image_mime), and the size it returns. TIFF has none
// here (the size is empty): libtiff reads its directories, and decode_tiff bounds the size it
// finds there.
PictureSize check_image(std::string_view bytes, const std::string& mime,
                        unsigned long long max_pixels);

}  // namespace velda::genai
