// The PNG, JPEG and WebP checks: the file's chunks or segments walked to their end, so that a
// file cut short, or one whose header stands without picture data, is refused before it is
// decoded or sent.
#include <string>

#include "velda/genai/image_bytes.hpp"
#include "velda/genai/image_checks.hpp"

namespace velda::genai {
namespace {

constexpr const char* kCutShort = "the file is cut short";

bool is_jpeg_frame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
bool is_jpeg_restart(uint8_t marker) {
  return marker >= 0xD0 && marker <= 0xD7;
}

// Entropy-coded data from `at` to the next marker: its length, with `at` left on the marker's
// 0xFF.
size_t skip_scan(const ImageBytes& b, size_t& at) {
  const size_t start = at;
  while (b.has(at, 2)) {
    if (b.u8(at) == 0xFF) {
      const uint8_t next = b.u8(at + 1);
      if (next != 0x00 && next != 0xFF && !is_jpeg_restart(next)) return at - start;
      if (next != 0xFF) ++at;  // a stuffed zero or a restart marker is scan data
    }
    ++at;
  }
  throw ImageDecodeError(kCutShort);
}

}  // namespace

// Chunks: length (4, big-endian), type (4), data, CRC (4); IHDR first, IEND last.
PictureSize check_png(std::string_view bytes, unsigned long long max_pixels) {
  const ImageBytes b(bytes);
  b.need(0, 8 + 8 + 13 + 4, "the header is cut short");
  if (b.be32(8) != 13 || b.text(12, 4) != "IHDR") throw ImageDecodeError("the header is missing");
  const PictureSize size{b.be32(16), b.be32(20)};
  check_coded_size(size, bytes.size(), max_pixels);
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

// Segments: 0xFF, a marker, and (but for a few) a big-endian length that counts itself. Each
// scan's entropy-coded data follows its SOS segment up to the next marker; EOI ends the file.
PictureSize check_jpeg(std::string_view bytes, unsigned long long max_pixels) {
  const ImageBytes b(bytes);
  PictureSize size;
  bool sized = false;
  size_t scan_bytes = 0;
  for (size_t at = 2;;) {
    // Stray bytes before a marker are passed over, as JPEG decoders do; then fill bytes.
    while (b.has(at, 1) && b.u8(at) != 0xFF) ++at;
    while (b.has(at, 1) && b.u8(at) == 0xFF) ++at;
    b.need(at, 1, kCutShort);
    const uint8_t marker = b.u8(at++);
    if (marker == 0xD9) break;
    if (marker == 0x01 || is_jpeg_restart(marker)) continue;
    b.need(at, 2, kCutShort);
    const size_t length = b.be16(at);
    if (length < 2) throw ImageDecodeError("the file has a segment of no length");
    b.need(at, length, kCutShort);
    if (is_jpeg_frame(marker) && !sized) {
      if (length < 8) throw ImageDecodeError("the frame header is cut short");
      size = {b.be16(at + 5), b.be16(at + 3)};
      check_coded_size(size, bytes.size(), max_pixels);
      sized = true;
    }
    at += length;
    if (marker == 0xDA) {
      if (!sized) throw ImageDecodeError("the picture data comes before its size");
      scan_bytes += skip_scan(b, at);
    }
  }
  if (scan_bytes == 0) throw ImageDecodeError("the file holds no pixel data");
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
  } else if (first == "VP8L") {
    riff.need(20, 5, "the header is cut short");
    if (riff.u8(20) != 0x2F) throw ImageDecodeError("the picture data is not WebP's");
    const uint32_t bits = riff.le32(21);
    size = {(bits & 0x3FFF) + 1ull, ((bits >> 14) & 0x3FFF) + 1ull};
  } else if (first == "VP8 ") {
    riff.need(20, 10, "the header is cut short");
    if (riff.u8(23) != 0x9D || riff.u8(24) != 0x01 || riff.u8(25) != 0x2A)
      throw ImageDecodeError("the picture data is not WebP's");
    size = {riff.le16(26) & 0x3FFFu, riff.le16(28) & 0x3FFFu};
  } else {
    throw ImageDecodeError("the file does not begin with a picture");
  }
  check_coded_size(size, bytes.size(), max_pixels);
  // ANMF: a frame of an animation, 16 bytes of placement before its own chunks.
  constexpr size_t kFrameHeader = 16;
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

}  // namespace velda::genai
