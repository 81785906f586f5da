// The PNG and WebP checks: the file's chunks walked to their end, so that a file cut short, or
// one whose header stands without picture data, is refused before it is decoded or sent.
#include <algorithm>
#include <string>

#include "velda/genai/image_bytes.hpp"
#include "velda/genai/image_checks.hpp"

namespace velda::genai {
namespace {

constexpr const char* kCutShort = "the file is cut short";

// ANMF: a frame of an animation, 16 bytes of placement before its own chunks.
constexpr size_t kFrameHeader = 16;

// The size of the picture a WebP bitstream chunk ("VP8L" lossless or "VP8 " lossy) holds, its
// data from `at`.
PictureSize bitstream_size(const ImageBytes& riff, size_t at, std::string_view name) {
  if (name == "VP8L") {
    riff.need(at, 5, "the header is cut short");
    if (riff.u8(at) != 0x2F) throw ImageDecodeError("the picture data is not WebP's");
    const uint32_t bits = riff.le32(at + 1);
    return {(bits & 0x3FFF) + 1ull, ((bits >> 14) & 0x3FFF) + 1ull};
  }
  riff.need(at, 10, "the header is cut short");
  if (riff.u8(at + 3) != 0x9D || riff.u8(at + 4) != 0x01 || riff.u8(at + 5) != 0x2A)
    throw ImageDecodeError("the picture data is not WebP's");
  return {riff.le16(at + 6) & 0x3FFFu, riff.le16(at + 8) & 0x3FFFu};
}

}  // namespace

// Chunks: length (4, big-endian), type (4), data, CRC (4); IHDR first, IEND last.
PictureSize check_png(std::string_view bytes, unsigned long long max_pixels) {
  const ImageBytes b(bytes);
  b.need(0, 8 + 8 + 13 + 4, "the header is cut short");
  if (b.be32(8) != 13 || b.text(12, 4) != "IHDR") throw ImageDecodeError("the header is missing");
  const PictureSize size{b.be32(16), b.be32(20)};
  check_coded_size(size, max_pixels);
  unsigned long long pixel_bytes = 0;
  for (size_t at = 8;;) {
    b.need(at, 8, kCutShort);
    const uint32_t length = b.be32(at);
    const std::string_view type = b.text(at + 4, 4);
    b.need(at + 8, size_t(length) + 4, kCutShort);
    if (type == "IDAT") pixel_bytes += length;
    if (type == "IEND") break;
    at += 12 + size_t(length);
  }
  if (pixel_bytes == 0) throw ImageDecodeError("the file holds no pixel data");
  return size;
}

// "RIFF", the size of what follows, "WEBP", then chunks: a four-letter name, a little-endian
// size, the data and a padding byte to an even size. The first chunk gives the picture's size:
// the canvas (VP8X) or the one picture's bitstream (VP8 or VP8L).
PictureSize check_webp(std::string_view bytes, unsigned long long max_pixels) {
  const ImageBytes b(bytes);
  b.need(0, 20, "the header is cut short");
  const unsigned long long declared = 8ull + b.le32(4);
  if (declared < 20) throw ImageDecodeError("the header is cut short");
  if (bytes.size() < declared)
    throw ImageDecodeError("the file has " + std::to_string(bytes.size()) +
                           " bytes, fewer than the " + std::to_string(declared) +
                           " its header declares");
  const ImageBytes riff(bytes.substr(0, declared));
  const std::string_view first = riff.text(12, 4);
  PictureSize size;
  if (first == "VP8X") {
    riff.need(20, 10, "the header is cut short");
    size = {riff.le24(24) + 1ull, riff.le24(27) + 1ull};
  } else if (first == "VP8L" || first == "VP8 ") {
    size = bitstream_size(riff, 20, first);
  } else {
    throw ImageDecodeError("the file does not begin with a picture");
  }
  check_coded_size(size, max_pixels);
  bool pictured = false;
  for (size_t at = 12; at < riff.size();) {
    riff.need(at, 8, kCutShort);
    const std::string_view name = riff.text(at, 4);
    const size_t length = riff.le32(at + 4);
    riff.need(at + 8, length, kCutShort);
    if (name == "VP8 " || name == "VP8L") pictured = pictured || length > 0;
    if (name == "ANMF") pictured = pictured || length > kFrameHeader + 8;
    at += 8 + length + (length & 1);
  }
  if (!pictured) throw ImageDecodeError("the file holds no picture");
  return size;
}

unsigned long long webp_frames_cover(std::string_view bytes) {
  // The RIFF body, as the check read it.
  const ImageBytes riff(bytes.substr(0, 8ull + ImageBytes(bytes).le32(4)));
  unsigned long long covered = 0;
  try {
    for (size_t at = 12; riff.has(at, 8);) {
      const std::string_view name = riff.text(at, 4);
      const size_t length = riff.le32(at + 4);
      if (name == "VP8 " || name == "VP8L") {
        const PictureSize size = bitstream_size(riff, at + 8, name);
        covered += size.width * size.height;
      }
      if (name == "ANMF") {
        // The frame's picture, after its placement and an alpha chunk when it has one, but no
        // larger than the placement says.
        riff.need(at + 8, kFrameHeader, kCutShort);
        const unsigned long long area = (riff.le24(at + 14) + 1ull) * (riff.le24(at + 17) + 1ull);
        size_t inner = at + 8 + kFrameHeader;
        if (riff.has(inner, 8) && riff.text(inner, 4) == "ALPH")
          inner += 8 + riff.le32(inner + 4) + (riff.le32(inner + 4) & 1);
        riff.need(inner, 8, kCutShort);
        const PictureSize size = bitstream_size(riff, inner + 8, riff.text(inner, 4));
        covered += std::min(size.width * size.height, area);
      }
      at += 8 + length + (length & 1);
    }
  } catch (const ImageDecodeError&) {
    // A frame that cannot be read covers nothing and ends the count; the decoder refuses the
    // file if that frame is the one it draws.
  }
  return covered;
}

}  // namespace velda::genai
