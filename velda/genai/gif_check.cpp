// The GIF check: walks the blocks to the first image as stb_image does, and runs its LZW
// decoding without drawing, counting the pixels the data gives; and the same count over every
// frame, for what the frames cover of the canvas. stb_image draws the first
// image only and leaves what the data does not reach in the background colour, so a frame
// whose data stops early, or never starts, would go out as an empty canvas.
#include <algorithm>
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

// How many pixels each code above the roots stands for, kept from one frame to the next: a
// file of a million tiny frames must not cost a fresh table each.
using CodeLengths = std::vector<uint32_t>;

// The pixels an image's LZW data gives, from its code-size byte at `at`, as stb_image decodes
// them, counted up to `wanted`. `length` has 8192 entries; those this call reads it wrote.
unsigned long long lzw_pixels(const ImageBytes& b, size_t at, unsigned long long wanted,
                              CodeLengths& length) {
  b.need(at, 1, "the file ends before the picture data");
  const unsigned root_bits = b.u8(at++);
  if (root_bits > 12) throw ImageDecodeError("the picture data has a code size over 12 bits");
  const int clear = 1 << root_bits;
  // A root stands for one pixel; every code from clear + 2 up is written before it is read.
  auto pixels_of = [&](int code) { return code < clear ? 1u : length[code]; };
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
        length[available++] = pixels_of(previous) + 1;
      } else if (code == available) {
        throw ImageDecodeError("the picture data has a code out of place");
      }
      pixels += pixels_of(code);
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
  check_coded_size(canvas, max_pixels);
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
    CodeLengths length(8192);
    const unsigned long long given = lzw_pixels(b, at, wanted, length);
    if (given < wanted)
      throw ImageDecodeError("the picture data gives " + std::to_string(given) + " of the " +
                             std::to_string(wanted) + " pixels its header declares");
    return canvas;
  }
}

unsigned long long gif_frames_cover(std::string_view bytes) {
  const ImageBytes b(bytes);
  unsigned long long covered = 0;
  CodeLengths length(8192);
  try {
    size_t at = kScreenEnd + colour_table_bytes(b.u8(10));
    while (b.has(at, 1) && b.u8(at) != 0x3B) {
      const uint8_t block = b.u8(at++);
      if (block == 0x21) {
        at = skip_sub_blocks(b, at + 1);
        continue;
      }
      if (block != 0x2C) break;
      b.need(at, 9, "the file ends inside a picture's header");
      const unsigned long long area = 1ull * b.le16(at + 4) * b.le16(at + 6);
      at += 9 + colour_table_bytes(b.u8(at + 8));
      covered += std::min(lzw_pixels(b, at, area, length), area);
      at = skip_sub_blocks(b, at + 1);
    }
  } catch (const ImageDecodeError&) {
    // A frame after the first, which the decoder does not read, may be cut or damaged: it
    // covers nothing and ends the count. The check has refused a damaged first frame.
  }
  return covered;
}

}  // namespace velda::genai
