// Image files made to mislead the decoders go through the product's image loading: each is
// refused with its name and a reason, never sent as a picture the file does not hold, and a
// palette picture gives the same pixels however the stack under the decoder was left.
#include <stb_image.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <climits>
#include <cstring>

#include "base/paths.hpp"
#include "tests/genai_pkg/genai_test_support.hpp"
#include "tests/genai_pkg/hostile_image_files.hpp"
#include "velda/genai/image_checks.hpp"
#include "velda/genai/images.hpp"
#include "velda/genai/provider_error.hpp"
#include "velda/genai/providers.hpp"

using namespace genai_test;
using namespace hostile_images;
using velda::genai::ProviderError;

namespace {

// 3 x 2 pixels, RGBA.
const std::vector<unsigned char> kColours = {255, 0,   0, 255, 0, 255, 0,   255, 0,   0,  255, 255,
                                             255, 255, 0, 255, 0, 255, 255, 255, 128, 64, 32,  255};

std::string webp_of_colours() {
  uint8_t* encoded = nullptr;
  size_t size = WebPEncodeLosslessRGBA(kColours.data(), 3, 2, 12, &encoded);
  std::string out(reinterpret_cast<char*>(encoded), size);
  WebPFree(encoded);
  return out;
}
std::string tiff_of_colours(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 3);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
  for (int row = 0; row < 2; ++row)
    TIFFWriteScanline(tiff, const_cast<unsigned char*>(kColours.data()) + row * 12, row, 0);
  TIFFClose(tiff);
  return base::read_file(path);
}

// Value `index` of the tag `tag` of a little-endian TIFF's first directory set to `value`.
std::string with_tiff_value(std::string tiff, uint16_t tag, uint32_t index, uint32_t value) {
  auto read = [&tiff](size_t at, int size) {
    uint32_t v = 0;
    std::memcpy(&v, &tiff[at], size);
    return v;
  };
  const uint32_t directory = read(4, 4);
  for (uint32_t i = 0; i < read(directory, 2); ++i) {
    const size_t at = directory + 2 + 12 * size_t(i);
    if (read(at, 2) != tag) continue;
    const int size = read(at + 2, 2) == TIFF_SHORT ? 2 : 4;
    const size_t values = read(at + 4, 4) * size <= 4 ? at + 8 : read(at + 8, 4);
    std::memcpy(&tiff[values + index * size], &value, size);
    return tiff;
  }
  ADD_FAILURE() << "no tag " << tag;
  return tiff;
}

// `image` with its last `count` bytes cut off.
std::string cut(const std::string& image, size_t count) {
  return image.substr(0, image.size() - count);
}

// The decoded pixels of a PNG as RGBA, rows top to bottom.
std::vector<unsigned char> rgba_of_png(const std::string& png, int& width, int& height) {
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                          int(png.size()), &width, &height, &channels, 4);
  std::vector<unsigned char> out;
  if (pixels) out.assign(pixels, pixels + size_t(width) * height * 4);
  stbi_image_free(pixels);
  return out;
}

// Fills the stack below the caller with `value`, so that a decoder that reads a stack byte it
// never wrote reads `value`.
__attribute__((noinline)) void paint_stack(unsigned char value) {
  volatile unsigned char area[256 * 1024];
  for (auto& byte : area) byte = value;
}

}  // namespace

class HostileImagesTest : public GenaiTest {
 protected:
  // The bytes sent for the one image `file`, to `provider`, as load_images gives them.
  std::string sent(const std::string& file, const std::string& provider) {
    auto parts = velda::genai::load_images(
        {path(file)}, velda::genai::make_provider(provider)->accepted_images());
    return parts.at(0).base64;
  }
};

TEST_F(HostileImagesTest, EachIsRefusedWithItsNameAndAReason) {
  struct Case {
    std::string file;
    std::string bytes;
    std::string reason;  // what the message says after "<file> cannot be decoded: "
    // Ollama takes none of BMP, GIF, WebP and TIFF as they are, and converts them to PNG;
    // OpenAI takes GIF and WebP, and Ollama PNG and JPEG, as they are.
    std::vector<std::string> providers = {"ollama"};
  };
  const std::string tiff = tiff_of_colours(path("whole.tif"));
  const std::string rows_8bit = [] {
    std::string rows;
    for (int i = 0; i < 256; ++i) rows += char(i);
    return rows;
  }();
  const std::string png = png_bytes();
  // The PNG's header chunk, then a pixel data chunk of no bytes and the end chunk.
  const std::string empty_idat_png = png.substr(0, 33) +
                                     std::string("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12) +
                                     std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  const std::vector<std::string> both = {"ollama", "openai"};
  const std::string kGifCanvas =
      "the canvas has 6000x6000 pixels but its frames cover only 1 of them";
  const std::string kWebpCanvas =
      "the canvas has 6300x6300 pixels but its frames cover only 1 of them";
  const Case cases[] = {
      {"palette overrun.bmp", bmp40(16, 16, 8, {{0, 0, 255}, {0, 255, 0}}, rows_8bit),
       "the pixels use colours up to 255 but the palette has 2"},
      {"palette overrun 4-bit.bmp", bmp40(2, 1, 4, {{0, 0, 255}}, std::string("\x01\0\0\0", 4)),
       "the pixels use colours up to 1 but the palette has 1"},
      {"tiny.bmp", bmp40(6000, 6600, 24, {}, ""), "the file holds no pixel data"},
      // Canvases of 36 and 40 megapixels that one pixel covers, bare or padded to some
      // kilobytes: refused where they would be decoded here (see SentAsTheyAre... below).
      {"tiny.gif", tiny_gif(), kGifCanvas},
      {"padded.gif", with_comment(tiny_gif(), 2400), kGifCanvas},
      {"tiny.webp", tiny_webp(), kWebpCanvas},
      {"padded.webp", with_unknown_chunk(tiny_webp(), 2400), kWebpCanvas},
      {"no rows.bmp", bmp40(3, 2, 24, {}, ""), "the file holds no pixel data"},
      // Two rows of 9 bytes, the first padded to 12.
      {"cut rows.bmp", bmp40(3, 2, 24, {}, std::string(20, '\x7f')),
       "the pixel data has 20 bytes, fewer than the 21 its header declares"},
      {"upside height.bmp", bmp40(16, INT32_MIN, 24, {}, std::string(48, '\0')),
       "the picture has 16x2147483648 pixels, more than can be converted"},
      {"short frame.gif", gif_with_frame(2, 2, kOneRedPixel),
       "the picture data gives 1 of the 4 pixels its header declares", both},
      {"cut frame.gif", gif_with_frame(2, 2, kOneRedPixel.substr(0, 3), false),
       "the file ends inside the picture data", both},
      {"no frame.gif", std::string("GIF89a\x01\0\x01\0\0\0\0;", 14), "the file holds no picture",
       both},
      {"cut.webp", cut(webp_of_colours(), 4), "fewer than the", both},
      // Sent as they are, but only whole.
      {"cut.png", cut(png, 16), "the file is cut short"},
      {"empty pixel data.png", empty_idat_png, "the file holds no pixel data"},
      {"cut.jpg", cut(jpeg_bytes(), 10), "the file is cut short"},
      // The second row's strip begins 8 bytes before the end of the file.
      {"cut strip.tif", with_tiff_value(tiff, TIFFTAG_STRIPOFFSETS, 1, uint32_t(tiff.size() - 8)),
       "got 8 bytes, expected 12"},
  };
  for (const auto& c : cases) write(path(c.file), c.bytes);
  for (const auto& c : cases) {
    for (const std::string& provider : c.providers) {
      SCOPED_TRACE(c.file + " for " + provider);
      const std::string prefix = c.file + " cannot be decoded: ";
      try {
        sent(c.file, provider);
        ADD_FAILURE() << "sent";
      } catch (const ProviderError& e) {
        EXPECT_EQ(e.message().rfind(prefix, 0), 0u) << e.message();
        const std::string reason = e.message().substr(std::min(prefix.size(), e.message().size()));
        EXPECT_FALSE(reason.empty()) << "a reason follows";
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(reason.find("18446744"), std::string::npos) << reason;
      }
    }
  }
}

TEST_F(HostileImagesTest, APalettePictureGivesTheSamePixelsWhateverTheStackHeld) {
  // A 12-byte header keeps 3 bytes a colour; the rows use all six colours, bottom row first.
  const std::vector<Colour> palette = {{0, 0, 255},   {0, 255, 0},   {255, 0, 0},
                                       {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};
  write(path("six.bmp"), bmp12(3, 2, 8, palette, std::string("\0\1\2\0\3\4\5\0", 8)));
  // Two colours of a 40-byte header's palette, each used.
  write(path("two.bmp"), bmp40(3, 1, 8, {{9, 8, 7}, {6, 5, 4}}, std::string("\1\0\1\0", 4)));
  struct Case {
    std::string file;
    std::vector<unsigned char> rgba;  // rows top to bottom
  };
  const Case cases[] = {
      {"six.bmp", {255, 255, 0, 255, 255, 0,   255, 255, 255, 255, 255, 255,
                   255, 0,   0, 255, 0,   255, 0,   255, 0,   0,   255, 255}},
      {"two.bmp", {4, 5, 6, 255, 7, 8, 9, 255, 4, 5, 6, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> runs;
    for (unsigned char paint : {0x00, 0xA5, 0xFF}) {
      paint_stack(paint);
      runs.push_back(sent(c.file, "ollama"));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
    auto parts = velda::genai::load_images(
        {path(c.file)}, velda::genai::make_provider("ollama")->accepted_images());
    int width = 0, height = 0;
    auto rgba = rgba_of_png(base64_decode(parts.at(0).base64), width, height);
    EXPECT_EQ(width * height * 4, int(c.rgba.size()));
    EXPECT_TRUE(rgba == c.rgba) << "the palette's colours";
  }
}

TEST_F(HostileImagesTest, BigCanvasesGoAsTheyAreWhereTheProviderDecodesThem) {
  // OpenAI takes a still GIF and any WebP as it is: nothing is decoded here.
  const std::pair<std::string, std::string> files[] = {
      {"padded.gif", with_comment(tiny_gif(), 2400)},
      {"padded.webp", with_unknown_chunk(tiny_webp(), 2400)},
  };
  for (const auto& [file, bytes] : files) {
    SCOPED_TRACE(file);
    write(path(file), bytes);
    EXPECT_TRUE(base64_decode(sent(file, "openai")) == bytes);
  }
}

TEST_F(HostileImagesTest, FramesCoverWhatTheirPictureDataGives) {
  using velda::genai::gif_frames_cover;
  using velda::genai::webp_frames_cover;
  EXPECT_EQ(gif_frames_cover(tiny_gif()), 1u);
  EXPECT_EQ(gif_frames_cover(with_comment(tiny_gif(), 2400)), 1u);
  EXPECT_EQ(gif_frames_cover(gif_bytes()), 2u) << "two frames of one pixel";
  // A frame whose header declares 2 x 2 but whose data gives one pixel covers one.
  EXPECT_EQ(gif_frames_cover(gif_with_frame(2, 2, kOneRedPixel)), 1u);
  EXPECT_EQ(webp_frames_cover(tiny_webp()), 1u);
  EXPECT_EQ(webp_frames_cover(with_unknown_chunk(tiny_webp(), 2400)), 1u);
  EXPECT_EQ(webp_frames_cover(webp_of_colours()), 6u) << "a still picture covers its canvas";
}
