// Real pictures that the image checks must let through: JPEGs whose data is whole but whose end
// marker is missing, blank pages and solid pictures that compress to a few hundred bytes; and
// the files the same rules still refuse: JPEGs cut inside their picture data, and canvases of
// tens of megapixels whose frames cover almost none of them.
#include <stb_image.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <string>
#include <vector>

#include "base/paths.hpp"
#include "tests/genai_pkg/genai_test_support.hpp"
#include "tests/genai_pkg/hostile_image_files.hpp"
#include "tests/genai_pkg/jpeg_files.hpp"
#include "velda/genai/image_checks.hpp"
#include "velda/genai/image_convert.hpp"
#include "velda/genai/images.hpp"
#include "velda/genai/provider_error.hpp"
#include "velda/genai/providers.hpp"

using namespace genai_test;
using hostile_images::base64_decode;
using velda::genai::ProviderError;

namespace {

std::string white_webp(int width, int height) {
  const std::vector<unsigned char> white(size_t(width) * height * 4, 0xFF);
  uint8_t* encoded = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(white.data(), width, height, width * 4, &encoded);
  std::string out(reinterpret_cast<char*>(encoded), size);
  WebPFree(encoded);
  return out;
}

// A blank page of one bit a pixel in Group 4 fax coding, as a scanner writes it.
std::string blank_fax_page(const std::string& path, int width, int height) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  const std::vector<unsigned char> row(size_t(width + 7) / 8, 0);
  for (int y = 0; y < height; ++y)
    TIFFWriteScanline(tiff, const_cast<unsigned char*>(row.data()), y, 0);
  TIFFClose(tiff);
  return base::read_file(path);
}

// `jpeg` without its last two bytes, the end marker.
std::string without_end_marker(const std::string& jpeg) {
  EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xff\xd9");
  return jpeg.substr(0, jpeg.size() - 2);
}

struct Decoded {
  int width = 0, height = 0;
  bool white = true;  // every pixel's colour channels at 255
};
Decoded decode_png(const std::string& png) {
  Decoded d;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                          int(png.size()), &d.width, &d.height, &channels, 3);
  d.white = pixels != nullptr;
  for (size_t i = 0; pixels && i < size_t(d.width) * d.height * 3; ++i)
    d.white = d.white && pixels[i] == 0xFF;
  stbi_image_free(pixels);
  return d;
}

const jpeg_files::Coding kBaseline{false, 3, 0};
const jpeg_files::Coding kBaselineRestarts{false, 3, 1};
const jpeg_files::Coding kGreyRestarts{false, 1, 2};
const jpeg_files::Coding kProgressive{true, 3, 0};
const jpeg_files::Coding kProgressiveRestarts{true, 3, 1};

}  // namespace

class RealPicturesTest : public GenaiTest {
 protected:
  // The one part load_images gives for `file` and `provider`, or the refusal's message.
  velda::genai::ImagePart load(const std::string& file, const std::string& provider) {
    return velda::genai::load_images({path(file)},
                                     velda::genai::make_provider(provider)->accepted_images())
        .at(0);
  }
  std::string refusal(const std::string& file, const std::string& provider) {
    try {
      load(file, provider);
    } catch (const ProviderError& e) {
      return e.message();
    }
    return "sent";
  }
};

TEST_F(RealPicturesTest, AJpegWhoseDataIsWholeGoesOutWithoutItsEndMarker) {
  struct Case {
    std::string file;
    std::string jpeg;  // whole, with its end marker
  };
  const Case cases[] = {
      {"stb.jpg", jpeg_bytes()},
      {"baseline.jpg", jpeg_files::written(203, 97, kBaseline)},
      {"restarts.jpg", jpeg_files::written(203, 97, kBaselineRestarts)},
      {"grey.jpg", jpeg_files::written(61, 45, kGreyRestarts)},
      {"progressive.jpg", jpeg_files::written(203, 97, kProgressive)},
      {"progressive restarts.jpg", jpeg_files::written(203, 97, kProgressiveRestarts)},
  };
  for (const Case& c : cases) {
    const std::string open = without_end_marker(c.jpeg);
    // A download cut at the very end may keep the marker's first byte.
    for (const std::string& bytes : {open, open + "\xff"}) {
      SCOPED_TRACE(c.file + " of " + std::to_string(bytes.size()) + " bytes");
      write(path(c.file), bytes);
      for (const std::string provider : {"openai", "google", "ollama"}) {
        const auto part = load(c.file, provider);
        EXPECT_EQ(part.mime, "image/jpeg");
        EXPECT_TRUE(base64_decode(part.base64) == bytes) << "sent as the file is";
      }
    }
  }
}

TEST_F(RealPicturesTest, AJpegCutInsideItsPictureDataIsStillRefused) {
  // Baseline files: every cut into the data of the last scan loses bits of its last blocks.
  for (const auto& coding : {kBaseline, kBaselineRestarts, kGreyRestarts}) {
    const std::string open = without_end_marker(jpeg_files::written(203, 97, coding));
    const size_t data = jpeg_files::scan_starts(open).back() + 14;  // past the SOS header
    for (size_t keep = open.size() - 1; keep > data; keep -= keep > open.size() - 40 ? 1 : 97) {
      SCOPED_TRACE(std::to_string(keep) + " of " + std::to_string(open.size()) + " bytes");
      write(path("cut.jpg"), open.substr(0, keep));
      EXPECT_EQ(refusal("cut.jpg", "openai"), "cut.jpg cannot be decoded: the file is cut short");
    }
  }
  // Progressive files: a file that stops before its last scan, whole or not, lacks the last
  // bits of some coefficients, or whole bands of them.
  for (const auto& coding : {kProgressive, kProgressiveRestarts}) {
    const std::string whole = jpeg_files::written(203, 97, coding);
    const std::vector<size_t> scans = jpeg_files::scan_starts(whole);
    ASSERT_GT(scans.size(), 5u);
    for (size_t i = 1; i < scans.size(); ++i) {
      for (const size_t keep : {scans[i], (scans[i - 1] + scans[i]) / 2}) {
        SCOPED_TRACE("scan " + std::to_string(i) + ", " + std::to_string(keep) + " bytes");
        write(path("cut.jpg"), whole.substr(0, keep));
        EXPECT_EQ(refusal("cut.jpg", "ollama"), "cut.jpg cannot be decoded: the file is cut short");
      }
    }
  }
  // A file that ends inside a header is cut short, its end marker or not.
  const std::string whole = jpeg_files::written(40, 40, kBaseline);
  write(path("header.jpg"), whole.substr(0, jpeg_files::scan_starts(whole).back() + 6));
  EXPECT_EQ(refusal("header.jpg", "google"), "header.jpg cannot be decoded: the file is cut short");
}

TEST_F(RealPicturesTest, SolidPagesAreTakenWhetherSentOrConvertedHere) {
  struct Case {
    std::string file;
    std::string bytes;
    int width, height;
    bool as_is;      // sent to OpenAI, which takes WebP as it is
    bool converted;  // sent to Ollama, which takes neither WebP nor TIFF: converted here
  };
  // A4 at 300 dpi, and a 12-megapixel picture (converting it would only take longer: writing
  // the PNG of a page takes seconds).
  const Case cases[] = {
      {"blank page.webp", white_webp(2480, 3508), 2480, 3508, true, true},
      {"white.webp", white_webp(4000, 3000), 4000, 3000, true, false},
      {"blank page.tif", blank_fax_page(path("page.tif"), 2480, 3508), 2480, 3508, false, true},
      // A fax codes a blank row in a bit, so a wide page holds over 19,000 pixels a byte.
      {"blank strip.tif", blank_fax_page(path("strip.tif"), 12000, 400), 12000, 400, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " of " + std::to_string(c.bytes.size()) + " bytes");
    EXPECT_LT(c.bytes.size(), 1200u) << "a solid picture codes into a few hundred bytes";
    write(path(c.file), c.bytes);
    if (c.as_is) {
      EXPECT_TRUE(base64_decode(load(c.file, "openai").base64) == c.bytes);
    }
    if (!c.converted) continue;
    const auto converted = load(c.file, "ollama");
    EXPECT_EQ(converted.mime, "image/png");
    const Decoded shown = decode_png(base64_decode(converted.base64));
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.height);
    EXPECT_TRUE(shown.white);
  }
}

TEST(CanvasCover, ABigCanvasNeedsFramesThatCoverASixteenthOfIt) {
  struct Case {
    unsigned long long width, height, covered;
    bool taken;
  };
  const Case cases[] = {
      {4096, 4096, 1, true},         // an ordinary canvas, whatever its frames
      {2480, 3508, 0, true},         //
      {4097, 4096, 1048832, true},   // a sixteenth covered
      {4097, 4096, 1048831, false},  // just under
      {6000, 6000, 2250000, true},   //
      {6000, 6000, 2249999, false},  //
      {6300, 6300, 39690000, true},  // covered whole
      {65535, 65535, 1, false},      //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " covered by " +
                 std::to_string(c.covered));
    if (c.taken) {
      EXPECT_NO_THROW(velda::genai::check_canvas_cover({c.width, c.height}, c.covered));
    } else {
      EXPECT_THROW(velda::genai::check_canvas_cover({c.width, c.height}, c.covered),
                   velda::genai::ImageDecodeError);
    }
  }
}
