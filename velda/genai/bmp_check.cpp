// The BMP check: the forms stb_image decodes (uncompressed or bit-field pixels, headers of 12,
// 40, 56, 108 or 124 bytes), laid out as stb_image reads them, so that every byte it reads is
// in the file and every palette index it looks up was filled from the file.
#include <algorithm>
#include <string>

#include "velda/genai/image_bytes.hpp"
#include "velda/genai/image_checks.hpp"

namespace velda::genai {
namespace {

constexpr size_t kFileHeader = 14;

// Where and how the pixel rows lie.
struct BmpLayout {
  PictureSize size;
  unsigned bits = 0;              // bits per pixel
  long long palette = 0;          // colours in the palette (pictures of under 16 bits)
  unsigned long long offset = 0;  // where the rows start
  unsigned long long row = 0;     // bytes a row's pixels take
  unsigned long long stride = 0;  // bytes from one row to the next
};

BmpLayout read_layout(const ImageBytes& b) {
  b.need(0, kFileHeader + 4, "the header is cut short");
  BmpLayout layout;
  layout.offset = b.le32(10);
  const uint32_t header = b.le32(14);
  if (header != 12 && header != 40 && header != 56 && header != 108 && header != 124)
    throw ImageDecodeError("the BMP header of " + std::to_string(header) +
                           " bytes is not supported");
  b.need(kFileHeader, header, "the header is cut short");
  const bool core = header == 12;
  layout.size.width = core ? b.le16(18) : b.le32(18);
  // Rows run bottom to top, or top to bottom when the height is negative.
  if (core) {
    layout.size.height = b.le16(20);
  } else {
    const auto height = static_cast<int32_t>(b.le32(22));
    layout.size.height = height < 0 ? 0ull - static_cast<long long>(height) : height;
  }
  const size_t at = core ? 22 : 26;
  if (b.le16(at) != 1) throw ImageDecodeError("the header gives more than one plane");
  layout.bits = b.le16(at + 2);
  const uint32_t compression = core ? 0 : b.le32(30);
  if (compression == 1 || compression == 2 || compression >= 4)
    throw ImageDecodeError("compressed BMP pixels are not supported");
  const bool bit_fields = compression == 3;
  if (bit_fields && layout.bits != 16 && layout.bits != 32)
    throw ImageDecodeError("bit fields need 16 or 32 bits per pixel");
  // Headers of 40 and 56 bytes keep their bit fields after them.
  unsigned long long read = kFileHeader + header;
  if (bit_fields && (header == 40 || header == 56)) read += 12;
  b.need(0, read, "the header is cut short");

  switch (layout.bits) {
    case 1:
      layout.row = (layout.size.width + 7) / 8;
      break;
    case 4:
      layout.row = (layout.size.width + 1) / 2;
      break;
    case 8:
      layout.row = layout.size.width;
      break;
    case 16:
      layout.row = 2 * layout.size.width;
      break;
    case 24:
      layout.row = 3 * layout.size.width;
      break;
    case 32:
      layout.row = 4 * layout.size.width;
      break;
    default:
      throw ImageDecodeError("BMP pixels of " + std::to_string(layout.bits) +
                             " bits are not supported");
  }
  layout.stride = layout.bits == 32 ? layout.row : (layout.row + 3) / 4 * 4;
  if (layout.bits < 16) {
    // The palette fills the space between the headers and the rows: 3 bytes a colour after
    // a 12-byte header, otherwise 4.
    const auto space = static_cast<long long>(layout.offset) - static_cast<long long>(read);
    layout.palette = space / (core ? 3 : 4);
    if (layout.palette < 1) throw ImageDecodeError("the palette is missing");
    if (layout.palette > 256) throw ImageDecodeError("the palette has more than 256 colours");
  } else if (layout.offset != read) {
    throw ImageDecodeError("the pixel data does not follow the header");
  }
  return layout;
}

// The highest colour index a row of `layout` uses, from `at`.
unsigned highest_index(const ImageBytes& b, const BmpLayout& layout, size_t at) {
  unsigned highest = 0;
  const unsigned long long width = layout.size.width;
  if (layout.bits == 8) {
    for (unsigned long long i = 0; i < width; ++i)
      highest = std::max<unsigned>(highest, b.u8(at + i));
  } else if (layout.bits == 4) {
    for (unsigned long long i = 0; i < width; ++i)
      highest = std::max<unsigned>(highest, (b.u8(at + i / 2) >> (i % 2 ? 0 : 4)) & 15);
  } else {
    for (unsigned long long i = 0; i < width; ++i)
      highest = std::max<unsigned>(highest, (b.u8(at + i / 8) >> (7 - i % 8)) & 1);
  }
  return highest;
}

}  // namespace

PictureSize check_bmp(std::string_view bytes, unsigned long long max_pixels) {
  const ImageBytes b(bytes);
  const BmpLayout layout = read_layout(b);
  check_coded_size(layout.size, max_pixels);
  const unsigned long long held = bytes.size() > layout.offset ? bytes.size() - layout.offset : 0;
  if (held == 0) throw ImageDecodeError("the file holds no pixel data");
  // The last row needs no padding after it.
  const unsigned long long declared = (layout.size.height - 1) * layout.stride + layout.row;
  if (held < declared)
    throw ImageDecodeError("the pixel data has " + std::to_string(held) +
                           " bytes, fewer than the " + std::to_string(declared) +
                           " its header declares");
  if (layout.bits < 16 && layout.palette < (1ll << layout.bits)) {
    unsigned highest = 0;
    for (unsigned long long row = 0; row < layout.size.height; ++row)
      highest = std::max(highest, highest_index(b, layout, layout.offset + row * layout.stride));
    if (highest >= layout.palette)
      throw ImageDecodeError("the pixels use colours up to " + std::to_string(highest) +
                             " but the palette has " + std::to_string(layout.palette));
  }
  return layout.size;
}

std::string bmp_with_full_palette(std::string_view bytes) {
  const ImageBytes b(bytes);
  const BmpLayout layout = read_layout(b);
  if (b.le32(14) != 12 || layout.bits >= 16 || layout.offset > bytes.size()) return {};
  // The same picture behind a 40-byte header, its palette at 4 bytes a colour.
  constexpr size_t kInfo = 40;
  const auto colours = static_cast<size_t>(layout.palette);
  const uint32_t offset = kFileHeader + kInfo + 4 * colours;
  const std::string_view rows = bytes.substr(layout.offset);
  std::string out;
  out.reserve(offset + rows.size());
  auto put = [&out](uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  out += "BM";
  put(uint32_t(offset + rows.size()), 4);
  put(0, 4);
  put(offset, 4);
  put(kInfo, 4);
  put(uint32_t(layout.size.width), 4);
  put(uint32_t(layout.size.height), 4);  // positive: rows bottom to top, as before
  put(1, 2);
  put(layout.bits, 2);
  out.append(24, '\0');  // no compression; sizes, resolutions and colour counts left open
  for (size_t i = 0; i < colours; ++i) {
    out += b.text(kFileHeader + 12 + 3 * i, 3);
    out += '\0';
  }
  out += rows;
  return out;
}

}  // namespace velda::genai
