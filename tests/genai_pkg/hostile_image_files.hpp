#pragma once
// Image files written byte by byte, for the image tests and the hostile-file bench: BMPs with
// any header fields, GIFs with any frame data, and tiny files whose headers declare a canvas
// of about 40 megapixels with one pixel of picture, bare or padded to look like more; and the
// decoding of the base64 a request carries them in.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace hostile_images {

// A palette entry as a BMP keeps it.
struct Colour {
  unsigned char blue = 0, green = 0, red = 0;
};

// `value` as `count` little-endian bytes.
inline std::string le(uint32_t value, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

// A BMP with a 40-byte header, its palette right after it and `rows` right after that.
inline std::string bmp40(int32_t width, int32_t height, int bits,
                         const std::vector<Colour>& palette, const std::string& rows) {
  const uint32_t offset = 14 + 40 + 4 * uint32_t(palette.size());
  std::string out = "BM" + le(offset + uint32_t(rows.size()), 4) + le(0, 4) + le(offset, 4);
  out += le(40, 4) + le(uint32_t(width), 4) + le(uint32_t(height), 4) + le(1, 2) + le(bits, 2);
  out += le(0, 4) + le(uint32_t(rows.size()), 4) + le(2835, 4) + le(2835, 4) +
         le(uint32_t(palette.size()), 4) + le(0, 4);
  for (const Colour& c : palette) out += std::string{char(c.blue), char(c.green), char(c.red), 0};
  return out + rows;
}

// A BMP with a 12-byte header, whose palette keeps 3 bytes a colour.
inline std::string bmp12(uint16_t width, uint16_t height, int bits,
                         const std::vector<Colour>& palette, const std::string& rows) {
  const uint32_t offset = 14 + 12 + 3 * uint32_t(palette.size());
  std::string out = "BM" + le(offset + uint32_t(rows.size()), 4) + le(0, 4) + le(offset, 4);
  out += le(12, 4) + le(width, 2) + le(height, 2) + le(1, 2) + le(bits, 2);
  for (const Colour& c : palette) out += std::string{char(c.blue), char(c.green), char(c.red)};
  return out + rows;
}

// A GIF whose canvas and one frame are `width` x `height`, over the palette {red, black},
// with `data` (the LZW code size and the sub-blocks) as the frame's data, then the trailer
// when `ended`.
inline std::string gif_with_frame(uint16_t width, uint16_t height, const std::string& data,
                                  bool ended = true) {
  std::string out = "GIF89a" + le(width, 2) + le(height, 2) + std::string("\x80\0\0", 3);
  out += std::string("\xff\0\0\0\0\0", 6);
  out += "\x2c" + le(0, 4) + le(width, 2) + le(height, 2) + std::string(1, '\0');
  return out + data + (ended ? ";" : "");
}

// One red pixel's LZW data: code size 2, then clear, colour 0 and end in one sub-block.
inline const std::string kOneRedPixel("\x02\x02\x44\x01\x00", 5);

// 43 bytes: a 6000 x 6000 canvas holding a 1 x 1 frame.
inline std::string tiny_gif() {
  std::string out = "GIF89a" + le(6000, 2) + le(6000, 2) + std::string("\x80\0\0", 3);
  out += std::string("\xff\0\0\0\0\0", 6);
  out += std::string("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);  // graphic control
  out += "\x2c" + le(0, 4) + le(1, 2) + le(1, 2) + std::string(1, '\0');
  return out + kOneRedPixel + ";";
}

// 90 bytes: an animated WebP whose 6300 x 6300 canvas holds one frame of 1 x 1.
inline std::string tiny_webp() {
  // A lossless 1 x 1 picture, as libwebp writes it.
  const std::string vp8l("VP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88\xfe\x07\0", 22);
  const std::string frame = "ANMF" + le(16 + uint32_t(vp8l.size()), 4) + le(0, 3) + le(0, 3) +
                            le(0, 3) + le(0, 3) + le(100, 3) + std::string(1, '\0') + vp8l;
  const std::string body = "WEBP" + ("VP8X" + le(10, 4) + le(0x02, 4) + le(6299, 3) + le(6299, 3)) +
                           ("ANIM" + le(6, 4) + le(0, 4) + le(0, 2)) + frame;
  return "RIFF" + le(uint32_t(body.size()), 4) + body;
}

// `gif` (ending in its trailer) with a comment block of `bytes` bytes before its trailer.
inline std::string with_comment(const std::string& gif, size_t bytes) {
  std::string comment = "\x21\xfe";
  for (size_t left = bytes; left > 0; left -= std::min<size_t>(left, 255)) {
    const size_t block = std::min<size_t>(left, 255);
    comment += char(block) + std::string(block, 'x');
  }
  comment += '\0';
  return gif.substr(0, gif.size() - 1) + comment + ";";
}

// `webp` with a chunk of `bytes` bytes of a kind no reader knows at its end.
inline std::string with_unknown_chunk(const std::string& webp, uint32_t bytes) {
  const std::string body = webp.substr(8) + "XPAD" + le(bytes, 4) + std::string(bytes, 'x') +
                           std::string(bytes & 1, '\0');
  return "RIFF" + le(uint32_t(body.size()), 4) + body;
}

// The bytes of base64 `text`, as a request carries an image.
inline std::string base64_decode(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    size_t k = kAlphabet.find(c);
    if (k == std::string::npos) break;
    value = (value << 6) | unsigned(k);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((value >> bits) & 0xff);
    }
  }
  return out;
}

}  // namespace hostile_images
