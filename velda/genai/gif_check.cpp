// The GIF check: walks the blocks to the first image as stb_image does, and runs its LZW
// decoding without drawing, counting the pixels the data gives. stb_image draws the first
// image only and leaves what the data does not reach in the background colour, so a frame
// whose data stops early, or never starts, would go out as an empty canvas.
#include <string>
#include <vector>

#include "velda/genai/image_bytes.hpp"
#include "velda/genai/image_checks.hpp"

namespace velda::genai {
namespace {

constexpr size_t kScreenEnd = 13;  // "GIF89a" and the logical screen descriptor

size_t colour_table_bytes(uint8_t flags) {
  return (flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0;
}

// Skips data sub-blocks from `at`, to after their terminator.
size_t skip_sub_blocks(const ImageBytes& b, size_t at) {
  for (;;) {
    b.need(at, 1, "the file ends inside a block");
    const uint8_t length = b.u8(at++);
    if (length == 0) return at;
    b.need(at, length, "the file ends inside a block");
    at += length;
  }
}

// The pixels an image's LZW data gives, from its code-size byte at `at`, as stb_image decodes
// them, counted up to `wanted`.
unsigned long long lzw_pixels(const ImageBytes& b, size_t at, unsigned long long wanted) {
  b.need(at, 1, "the file ends before the picture data");
  const unsigned root_bits = b.u8(at++);
  if (root_bits > 12) throw ImageDecodeError("the picture data has a code size over 12 bits");
  const int clear = 1 << root_bits;
  std::vector<uint32_t> length(8192, 1);  // how many pixels each code stands for
  int code_bits = root_bits + 1;
  int mask = (1 << code_bits) - 1;
  int available = clear + 2;
  int previous = -1;
  bool started = false;
  uint32_t bits = 0;
  int held = 0;
  size_t block = 0;  // bytes left in the current sub-block
  unsigned long long pixels = 0;
  while (pixels < wanted) {
    if (held < code_bits) {
      if (block == 0) {
        b.need(at, 1, "the file ends inside the picture data");
        block = b.u8(at++);
        if (block == 0) break;
      }
      b.need(at, 1, "the file ends inside the picture data");
      bits |= uint32_t(b.u8(at++)) << held;
      held += 8;
      --block;
      continue;
    }
    const int code = int(bits & uint32_t(mask));
    bits >>= code_bits;
    held -= code_bits;
    if (code == clear) {
      code_bits = root_bits + 1;
      mask = (1 << code_bits) - 1;
      available = clear + 2;
      previous = -1;
      started = true;
    } else if (code == clear + 1) {
      break;
    } else if (code <= available && started) {
      if (previous >= 0) {
        if (available >= 8192) throw ImageDecodeError("the picture data has too many codes");
        length[available++] = length[previous] + 1;
      } else if (code == available) {
        throw ImageDecodeError("the picture data has a code out of place");
      }
      pixels += length[code];
      if ((available & mask) == 0 && available <= 0x0FFF) {
        ++code_bits;
        mask = (1 << code_bits) - 1;
      }
      previous = code;
    } else {
      throw ImageDecodeError("the picture data has a code out of place");
    }
  }
  return pixels;
}

}  // namespace

PictureSize check_gif(std::string_view bytes, unsigned long long max_pixels) {
  const ImageBytes b(bytes);
  b.need(0, kScreenEnd, "the header is cut short");
  const PictureSize canvas{b.le16(6), b.le16(8)};
  check_coded_size(canvas, bytes.size(), max_pixels);
  const uint8_t flags = b.u8(10);
  size_t at = kScreenEnd + colour_table_bytes(flags);
  b.need(0, at, "the colour table is cut short");
  for (;;) {
    b.need(at, 1, "the file ends before its first picture");
    const uint8_t block = b.u8(at++);
    if (block == 0x3B) throw ImageDecodeError("the file holds no picture");
    if (block == 0x21) {
      b.need(at, 2, "the file ends inside a block");
      // stb_image reads a graphic control block of any other length than 4 differently.
      if (b.u8(at) == 0xF9 && b.u8(at + 1) != 4)
        throw ImageDecodeError("a graphic control block has the wrong length");
      at = skip_sub_blocks(b, at + 1);
      continue;
    }
    if (block != 0x2C) throw ImageDecodeError("the file has an unknown block");
    b.need(at, 9, "the file ends inside the picture's header");
    const unsigned long long left = b.le16(at), top = b.le16(at + 2);
    const unsigned long long width = b.le16(at + 4), height = b.le16(at + 6);
    const uint8_t local = b.u8(at + 8);
    if (left + width > canvas.width || top + height > canvas.height)
      throw ImageDecodeError("the first picture lies outside the canvas");
    if (width == 0 || height == 0) throw ImageDecodeError("the first picture is empty");
    if (!(local & 0x80) && !(flags & 0x80)) throw ImageDecodeError("the picture has no colours");
    at += 9 + colour_table_bytes(local);
    b.need(0, at, "the colour table is cut short");
    const unsigned long long wanted = width * height;
    const unsigned long long given = lzw_pixels(b, at, wanted);
    if (given < wanted)
      throw ImageDecodeError("the picture data gives " + std::to_string(given) + " of the " +
                             std::to_string(wanted) + " pixels its header declares");
    return canvas;
  }
}

}  // namespace velda::genai
