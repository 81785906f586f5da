// The JPEG check: the segments walked to their end, so that a file cut short, or one whose
// header stands without picture data, is refused before it is sent. A file that ends without
// its end marker is taken when its picture data is whole: its last scan gives every block and
// its scans have given every coefficient of every component down to its last bit.
#include <string>
#include <vector>

#include "velda/genai/image_bytes.hpp"
#include "velda/genai/image_checks.hpp"
#include "velda/genai/jpeg_scan.hpp"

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
// 0xFF, or at the end of the file when no marker follows (`ended`).
size_t skip_scan(const ImageBytes& b, size_t& at, bool& ended) {
  const size_t start = at;
  while (b.has(at, 2)) {
    if (b.u8(at) == 0xFF) {
      const uint8_t next = b.u8(at + 1);
      if (next != 0x00 && next != 0xFF && !is_jpeg_restart(next)) return at - start;
      if (next != 0xFF) ++at;  // a stuffed zero or a restart marker is scan data
    }
    ++at;
  }
  ended = true;
  at = b.size();
  return at - start;
}

// What the segments before the end say of the picture, for a file without its end marker.
struct Picture {
  jpeg::Frame frame;  // its components empty until a frame of Huffman-coded DCT scans is read
  jpeg::Tables tables;
  std::vector<uint64_t> coefficients;  // per component, a bit for each coefficient given whole
  bool counted = true;                 // whether the frame's scans can be counted

  void read_frame(const ImageBytes& b, size_t at, size_t length, uint8_t marker) {
    counted = marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
    frame.progressive = marker == 0xC2;
    frame.height = b.be16(at + 3);
    frame.width = b.be16(at + 5);
    const unsigned count = b.u8(at + 7);
    if (length < 8 + 3 * size_t(count)) counted = false;
    for (unsigned i = 0; counted && i < count; ++i) {
      const size_t c = at + 8 + 3 * i;
      frame.components.push_back({b.u8(c), unsigned(b.u8(c + 1)) >> 4, b.u8(c + 1) & 15u});
    }
    coefficients.assign(frame.components.size(), 0);
  }

  void read_tables(const ImageBytes& b, size_t at, size_t end) {
    while (at + 17 <= end) {
      const unsigned kind = b.u8(at) >> 4, id = b.u8(at) & 15;
      jpeg::HuffmanTable table;
      size_t symbols = 0;
      for (int length = 1; length <= 16; ++length) {
        table.counts[length] = b.u8(at + length);
        symbols += table.counts[length];
      }
      at += 17;
      if (symbols > 256 || at + symbols > end || kind > 1 || id > 3) return;
      table.symbols.assign(b.text(at, symbols).begin(), b.text(at, symbols).end());
      table.defined = true;
      (kind == 0 ? tables.dc : tables.ac)[id] = std::move(table);
      at += symbols;
    }
  }

  // The scan's header; false when it names a component the frame lacks.
  bool read_scan(const ImageBytes& b, size_t at, size_t length, jpeg::Scan& scan) const {
    if (length < 3) return false;
    const unsigned count = b.u8(at + 2);
    if (length < 6 + 2 * size_t(count)) return false;
    for (unsigned i = 0; i < count; ++i) {
      const unsigned id = b.u8(at + 3 + 2 * i), selectors = b.u8(at + 4 + 2 * i);
      size_t index = 0;
      while (index < frame.components.size() && frame.components[index].id != id) ++index;
      if (index == frame.components.size()) return false;
      scan.components.push_back({index, selectors >> 4, selectors & 15u});
    }
    const size_t rest = at + 3 + 2 * size_t(count);
    scan.ss = b.u8(rest);
    scan.se = b.u8(rest + 1);
    scan.ah = b.u8(rest + 2) >> 4;
    scan.al = b.u8(rest + 2) & 15;
    return scan.ss <= scan.se && scan.se <= 63;
  }

  // Records the coefficients a scan gives down to their last bit (a sequential scan gives all;
  // a progressive one may leave low bits to a later scan).
  void given(const jpeg::Scan& scan) {
    if (frame.progressive && scan.al != 0) return;
    const unsigned ss = frame.progressive ? scan.ss : 0, se = frame.progressive ? scan.se : 63;
    const uint64_t band = (se == 63 ? ~0ull : (1ull << (se + 1)) - 1) & ~((1ull << ss) - 1);
    for (const jpeg::ScanComponent& c : scan.components) coefficients[c.index] |= band;
  }

  bool every_coefficient_given() const {
    if (frame.components.empty()) return false;
    for (uint64_t given : coefficients)
      if (given != ~0ull) return false;
    return true;
  }
};

}  // namespace

// Segments: 0xFF, a marker, and (but for a few) a big-endian length that counts itself. Each
// scan's entropy-coded data follows its SOS segment up to the next marker; EOI ends the file.
PictureSize check_jpeg(std::string_view bytes, unsigned long long max_pixels) {
  const ImageBytes b(bytes);
  PictureSize size;
  bool sized = false;
  size_t scan_bytes = 0;
  Picture picture;
  for (size_t at = 2;;) {
    // Stray bytes before a marker are passed over, as JPEG decoders do; then fill bytes.
    while (b.has(at, 1) && b.u8(at) != 0xFF) ++at;
    while (b.has(at, 1) && b.u8(at) == 0xFF) ++at;
    if (!b.has(at, 1)) {
      // The end marker is missing, after whole segments.
      if (scan_bytes == 0 || !picture.counted || !picture.every_coefficient_given())
        throw ImageDecodeError(kCutShort);
      break;
    }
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
      check_coded_size(size, max_pixels);
      sized = true;
      picture.read_frame(b, at, length, marker);
    }
    if (marker == 0xC4) picture.read_tables(b, at + 2, at + length);
    if (marker == 0xDD && length >= 4) picture.tables.restart_interval = b.be16(at + 2);
    jpeg::Scan scan;
    const bool scan_read =
        marker == 0xDA && sized && picture.counted && picture.read_scan(b, at, length, scan);
    at += length;
    if (marker == 0xDA) {
      if (!sized) throw ImageDecodeError("the picture data comes before its size");
      const size_t data = at;
      bool ended = false;
      scan_bytes += skip_scan(b, at, ended);
      if (!ended) {
        if (scan_read) picture.given(scan);
        continue;
      }
      // The file ends in this scan, without its end marker. A refinement of AC coefficients
      // cannot be counted without the coefficients of every earlier scan: it is taken as it
      // is, and what it may lack is the last bit of the coefficients it refines.
      const bool whole =
          scan_read &&
          (scan.refines_ac() ||
           jpeg::scan_gives_every_block(bytes.substr(data), picture.frame, scan, picture.tables));
      if (whole) picture.given(scan);
      if (scan_bytes == 0 || !whole || !picture.every_coefficient_given())
        throw ImageDecodeError(kCutShort);
      break;
    }
  }
  if (scan_bytes == 0) throw ImageDecodeError("the file holds no pixel data");
  return size;
}

}  // namespace velda::genai
