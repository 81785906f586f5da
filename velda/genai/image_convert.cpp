// Decoding the offered image kinds that a provider does not take, and writing them as PNG.
#include "velda/genai/image_convert.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "velda/genai/image_checks.hpp"
#include "velda/genai/image_libraries.hpp"

namespace velda::genai {
namespace {

// Decoded pixels, rows top to bottom, `channels` bytes per pixel (1 to 4).
struct Pixels {
  int width = 0;
  int height = 0;
  int channels = 4;
  std::vector<unsigned char> data;
};

// BMP and GIF (its first frame: stb_image reads no further), after their checks: stb_image
// itself reads zeros past the end of the data and takes colours from an unfilled palette.
Pixels decode_stb(std::string_view bytes, const std::string& mime) {
  const PictureSize size = check_image(bytes, mime, kMaxConvertPixels);
  if (mime == "image/gif") check_canvas_cover(size, gif_frames_cover(bytes));
  const std::string rewritten = mime == "image/bmp" ? bmp_with_full_palette(bytes) : "";
  if (!rewritten.empty()) bytes = rewritten;
  const ImageLibraries& lib = image_libraries();
  Pixels out;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      lib.stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                static_cast<int>(bytes.size()), &out.width, &out.height,
                                &out.channels, 0),
      lib.stbi_image_free);
  if (!pixels) {
    // stb_image leaves some failures without a reason, or with an empty one.
    const char* reason = lib.stbi_failure_reason();
    throw ImageDecodeError(reason && *reason ? reason : "the picture data is damaged");
  }
  out.data.assign(pixels.get(), pixels.get() + size_t(out.width) * out.height * out.channels);
  return out;
}

// libtiff reads from the bytes in memory through these callbacks.
struct TiffSource {
  std::string_view bytes;
  toff_t offset = 0;
  std::string error;  // the first error libtiff reported
};

tmsize_t tiff_read(thandle_t handle, void* buffer, tmsize_t size) {
  auto* source = static_cast<TiffSource*>(handle);
  if (size <= 0 || source->offset >= source->bytes.size()) return 0;
  size_t n = std::min<size_t>(size, source->bytes.size() - source->offset);
  std::memcpy(buffer, source->bytes.data() + source->offset, n);
  source->offset += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) {
  return 0;
}
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  toff_t base = whence == SEEK_CUR ? source->offset : whence == SEEK_END ? source->bytes.size() : 0;
  source->offset = base + offset;
  return source->offset;
}
int tiff_close(thandle_t) {
  return 0;
}
toff_t tiff_size(thandle_t handle) {
  return static_cast<TiffSource*>(handle)->bytes.size();
}
int tiff_map(thandle_t, void**, toff_t*) {
  return 0;
}
void tiff_unmap(thandle_t, void*, toff_t) {}

int tiff_error(TIFF*, void* user_data, const char*, const char* format, va_list args) {
  auto* source = static_cast<TiffSource*>(user_data);
  if (source->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    source->error = text;
  }
  return 1;
}
// Warnings (unknown tags and the like) do not stop the decoding, and are not printed.
int tiff_warning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// The first page, as RGBA.
Pixels decode_tiff(std::string_view bytes) {
  const ImageLibraries& lib = image_libraries();
  TiffSource source{bytes, 0, {}};
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(lib.TIFFOpenOptionsAlloc(),
                                                                       lib.TIFFOpenOptionsFree);
  lib.TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiff_error, &source);
  lib.TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiff_warning, &source);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
      lib.TIFFClientOpenExt("image", "rm", &source, tiff_read, tiff_write, tiff_seek, tiff_close,
                            tiff_size, tiff_map, tiff_unmap, options.get()),
      lib.TIFFClose);
  auto fail = [&](const char* fallback) {
    throw ImageDecodeError(source.error.empty() ? fallback : source.error);
  };
  if (!tiff) fail("not a readable TIFF file");
  uint32_t width = 0, height = 0;
  if (!lib.TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !lib.TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
    fail("the picture has no size");
  check_coded_size({width, height}, kMaxConvertPixels);
  char why[1024] = "";
  if (!lib.TIFFRGBAImageOK(tiff.get(), why)) throw ImageDecodeError(why);
  std::vector<uint32_t> raster(size_t(width) * height);
  // Stopped at the first error: past it, libtiff would go on with rows it could not read.
  source.error.clear();
  if (!lib.TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT,
                                     1) ||
      !source.error.empty())
    fail("the pixels cannot be read");
  Pixels out{static_cast<int>(width), static_cast<int>(height), 4, {}};
  out.data.resize(raster.size() * 4);
  for (size_t i = 0; i < raster.size(); ++i) {
    out.data[4 * i] = TIFFGetR(raster[i]);
    out.data[4 * i + 1] = TIFFGetG(raster[i]);
    out.data[4 * i + 2] = TIFFGetB(raster[i]);
    out.data[4 * i + 3] = TIFFGetA(raster[i]);
  }
  return out;
}

// Still or animated WebP: the first frame as the canvas shows it.
Pixels decode_webp(std::string_view bytes) {
  check_canvas_cover(check_webp(bytes, kMaxConvertPixels), webp_frames_cover(bytes));
  const ImageLibraries& lib = image_libraries();
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!lib.WebPAnimDecoderOptionsInitInternal(&options, WEBP_DEMUX_ABI_VERSION))
    throw ImageDecodeError("the WebP decoder is missing");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
      lib.WebPAnimDecoderNewInternal(&data, &options, WEBP_DEMUX_ABI_VERSION),
      lib.WebPAnimDecoderDelete);
  if (!decoder) throw ImageDecodeError("not a readable WebP file");
  WebPAnimInfo info;
  if (!lib.WebPAnimDecoderGetInfo(decoder.get(), &info))
    throw ImageDecodeError("not a readable WebP file");
  check_coded_size({info.canvas_width, info.canvas_height}, kMaxConvertPixels);
  uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!lib.WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || !frame)
    throw ImageDecodeError("the first frame cannot be decoded");
  Pixels out{static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height), 4, {}};
  out.data.assign(frame, frame + size_t(out.width) * out.height * 4);
  return out;
}

void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

std::string encode_png(const Pixels& pixels) {
  const ImageLibraries& lib = image_libraries();
  std::string png;
  if (!lib.stbi_write_png_to_func(append_bytes, &png, pixels.width, pixels.height, pixels.channels,
                                  pixels.data.data(), pixels.width * pixels.channels))
    throw ImageDecodeError("the PNG cannot be written");
  return png;
}

// Skips GIF data sub-blocks from `at`; false when they run past the end.
bool skip_sub_blocks(std::string_view bytes, size_t& at) {
  while (at < bytes.size()) {
    size_t length = static_cast<unsigned char>(bytes[at++]);
    if (length == 0) return true;
    at += length;
  }
  return false;
}

}  // namespace

std::string convert_to_png(std::string_view bytes, const std::string& mime) {
  if (mime == "image/tiff") return encode_png(decode_tiff(bytes));
  if (mime == "image/webp") return encode_png(decode_webp(bytes));
  return encode_png(decode_stb(bytes, mime));
}

bool gif_is_animated(std::string_view bytes) {
  // Header (6), logical screen descriptor (7), then the global colour table if flagged.
  if (bytes.size() < 13) return false;
  size_t at = 13;
  auto flags = static_cast<unsigned char>(bytes[10]);
  if (flags & 0x80) at += 3u << ((flags & 7) + 1);
  int frames = 0;
  while (at < bytes.size()) {
    auto block = static_cast<unsigned char>(bytes[at++]);
    if (block == 0x3B) break;  // trailer
    if (block == 0x21) {       // extension: label, then sub-blocks
      ++at;
      if (!skip_sub_blocks(bytes, at)) break;
    } else if (block == 0x2C) {  // image: descriptor (9), local table, LZW size, sub-blocks
      if (++frames > 1) return true;
      if (at + 9 > bytes.size()) break;
      auto local = static_cast<unsigned char>(bytes[at + 8]);
      at += 9;
      if (local & 0x80) at += 3u << ((local & 7) + 1);
      ++at;
      if (!skip_sub_blocks(bytes, at)) break;
    } else {
      break;
    }
  }
  return false;
}

}  // namespace velda::genai
