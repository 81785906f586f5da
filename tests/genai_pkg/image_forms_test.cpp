// Every image kind the attachment dialog offers reaches each provider in a form that provider
// documents: as the file is where the provider takes it, otherwise as PNG (an animated image's
// first frame), checked on the requests the fake provider received.
#include <stb_image.h>
#include <stb_image_write.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <set>

#include <nlohmann/json.hpp>

#include "base/paths.hpp"
#include "tests/genai_pkg/genai_test_support.hpp"
#include "tests/genai_pkg/hostile_image_files.hpp"
#include "velda/genai/image_convert.hpp"
#include "velda/genai/images.hpp"
#include "velda/genai/method_module.hpp"
#include "velda/genai/ollama_host.hpp"
#include "velda/genai/prompt_input.hpp"
#include "velda/genai/provider_error.hpp"
#include "velda/genai/providers.hpp"

using namespace genai_test;
using hostile_images::base64_decode;
using nlohmann::json;
using velda::genai::ProviderError;

namespace {

// RGBA rows, top to bottom.
struct Picture {
  // Both sizes are in pixels, and `rgba` must hold width * height * 4 bytes, because the encoders
  // below read that many with a row stride of width * 4.
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

// 3 x 2 pixels, each of its own colour.
Picture colours() {
  // There are six different colours, the last one not saturated (128, 64, 32), so a swapped
  // channel, a flipped row order or a shifted pixel fails the exact compare. Alpha is 255
  // throughout.
  return {3, 2, {255, 0,   0, 255, 0, 255, 0,   255, 0,   0,  255, 255,
                 255, 255, 0, 255, 0, 255, 255, 255, 128, 64, 32,  255}};
}

// Drops every fourth byte, the alpha, for the writers that take 3 channels: the 24 bytes of
// colours() become 18. Since all alphas are 255, decoding back to RGBA gives the original.
std::vector<unsigned char> rgb(const Picture& p) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i < p.rgba.size(); i += 4) out.insert(out.end(), &p.rgba[i], &p.rgba[i] + 3);
  return out;
}

// This is the stb_image_write callback. `context` is the std::string each writer below passes as
// `&out`, and every chunk the writer emits is appended to it in order.
void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

std::string png_of(const Picture& p) {
  std::string out;
  stbi_write_png_to_func(append_bytes, &out, p.width, p.height, 4, p.rgba.data(), p.width * 4);
  return out;
}
std::string jpeg_of(const Picture& p) {
  std::string out;
  // Quality 95 is still lossy, which is why the JPEG kinds carry no first_frame to compare. Every
  // provider takes them as they are.
  stbi_write_jpg_to_func(append_bytes, &out, p.width, p.height, 4, p.rgba.data(), 95);
  return out;
}
std::string bmp_of(const Picture& p) {
  std::string out;
  auto pixels = rgb(p);
  // The BMP gets 3 channels from rgb(p), so it holds no alpha. A conversion back to PNG must
  // therefore yield alpha 255 to match colours().
  stbi_write_bmp_to_func(append_bytes, &out, p.width, p.height, 3, pixels.data());
  return out;
}
std::string webp_of(const Picture& p) {
  uint8_t* encoded = nullptr;
  // Lossless, so a PNG converted from it must match the source pixels byte for byte. The buffer
  // comes from libwebp and is released with WebPFree after copying.
  size_t size = WebPEncodeLosslessRGBA(p.rgba.data(), p.width, p.height, p.width * 4, &encoded);
  std::string out(reinterpret_cast<char*>(encoded), size);
  WebPFree(encoded);
  return out;
}
// Two frames: the picture, then the same size in black.
std::string animated_webp_of(const Picture& p) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(p.width, p.height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  // The black frame starts all zero, and the loop from index 3 in steps of 4 sets only the alpha
  // bytes to 255, so it is opaque black.
  Picture black{p.width, p.height, std::vector<unsigned char>(p.rgba.size(), 0)};
  for (size_t i = 3; i < black.rgba.size(); i += 4) black.rgba[i] = 255;
  int timestamp = 0;
  for (const Picture* frame : std::initializer_list<const Picture*>{&p, &black}) {
    WebPPicture pic;
    WebPPictureInit(&pic);
    // Keeping the picture as ARGB, the form lossless encoding works on, means the RGBA import does
    // no lossy colour conversion.
    pic.use_argb = 1;
    pic.width = frame->width;
    pic.height = frame->height;
    WebPPictureImportRGBA(&pic, frame->rgba.data(), frame->width * 4);
    WebPAnimEncoderAdd(encoder, &pic, timestamp, &config);
    WebPPictureFree(&pic);
    timestamp += 100;
  }
  // A null frame at timestamp 200 ends the animation and gives the black frame its 100 ms. Frames
  // are added at 0 and 100.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  std::string out(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}
// Two pages when `pages` is 2: the picture, then its first row only.
std::string tiff_of(const Picture& p, const std::string& path, int pages = 1) {
  // libtiff writes to a path, so the file is written at `path` and then read back as bytes.
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  auto pixels = rgb(p);
  for (int page = 0; page < pages; ++page) {
    int height = page == 0 ? p.height : 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip per page. The second page is 1 row high and repeats only the top row, so a
    // converter that took a later page would give a 3 x 1 picture.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    for (int row = 0; row < height; ++row)
      TIFFWriteScanline(tiff, pixels.data() + size_t(row) * p.width * 3, row, 0);
    // Ends the current page. With pages == 2, the next loop pass fills a new directory.
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
  return base::read_file(path);
}

// 1 x 1 GIFs over the palette {red, black}: one frame of red, or red then black.
std::string gif_of(bool animated) {
  // The two frames each cover the whole canvas and differ in a single LZW data byte. The graphic
  // control block inserted before the second frame comes with it; 0x3b is the trailer.
  std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00", 19);
  const std::string red_frame("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0", 15);
  const std::string black_frame("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x4c\x01\0", 15);
  gif += red_frame;
  if (animated) gif += std::string("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8) + black_frame;
  return gif + "\x3b";
}
// Both GIFs must convert to this, the first frame's single opaque red pixel.
const Picture kRed{1, 1, {255, 0, 0, 255}};

// Forces 4 channels. On a decode failure `rgba` stays empty, so the compare with an expected
// picture fails instead of crashing.
Picture decode_png(const std::string& png) {
  Picture p;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                          int(png.size()), &p.width, &p.height, &channels, 4);
  if (pixels) p.rgba.assign(pixels, pixels + size_t(p.width) * p.height * 4);
  stbi_image_free(pixels);
  return p;
}

// The media type and the bytes of the one image in a chat request, read from the provider's
// own wire form.
std::pair<std::string, std::string> sent_image(const std::string& provider,
                                               const fake::Received& r) {
  json body = json::parse(r.body);
  if (provider == "openai") {
    // The URL has the form "data:<type>;base64,<data>". Offset 5 skips "data:", so
    // "data:image/png;base64,..." yields "image/png" and the bytes after the marker.
    std::string url = body["messages"][1]["content"][1]["image_url"]["url"];
    size_t semi = url.find(';');
    const std::string marker = ";base64,";
    return {url.substr(5, semi - 5), base64_decode(url.substr(semi + marker.size()))};
  }
  if (provider == "google") {
    const json& inline_data = body["contents"][0]["parts"][1]["inline_data"];
    return {inline_data["mime_type"], base64_decode(inline_data["data"])};
  }
  // Ollama's images carry no media type: the bytes must be PNG or JPEG.
  std::string bytes = base64_decode(body["messages"][1]["images"][0]);
  // Ollama carries no type field, so the type is sniffed from the bytes themselves.
  return {velda::genai::image_mime(bytes), bytes};
}

}  // namespace

class ImageFormsTest : public GenaiTest {};

TEST_F(ImageFormsTest, EveryOfferedKindReachesEveryProviderInADocumentedForm) {
  const Picture picture = colours();
  struct Kind {
    std::string file;
    std::string bytes;
    std::string mime;
    std::set<std::string> sent_as_is;  // the providers that take the file as it is
    Picture first_frame;               // the pixels a PNG must show (lossless kinds)
  };
  // The expectations differ by kind. The animated WebP goes as it is to openai and google but
  // reaches ollama as a PNG of its first frame. The animated GIF goes as it is to none. The
  // two-page TIFF must convert to its first page.
  const std::vector<Kind> kinds = {
      {"a.png", png_of(picture), "image/png", {"openai", "google", "ollama"}, picture},
      {"b.jpg", jpeg_of(picture), "image/jpeg", {"openai", "google", "ollama"}, {}},
      {"c.jpeg", jpeg_of(picture), "image/jpeg", {"openai", "google", "ollama"}, {}},
      {"d.webp", webp_of(picture), "image/webp", {"openai", "google"}, picture},
      {"e.webp", animated_webp_of(picture), "image/webp", {"openai", "google"}, picture},
      {"f.bmp", bmp_of(picture), "image/bmp", {}, picture},
      {"g.gif", gif_of(false), "image/gif", {"openai"}, kRed},
      {"h.gif", gif_of(true), "image/gif", {}, kRed},
      {"i.tif", tiff_of(picture, path("i.tif")), "image/tiff", {}, picture},
      {"j.tiff", tiff_of(picture, path("j.tiff"), 2), "image/tiff", {}, picture},
  };
  for (const auto& kind : kinds) {
    write(path(kind.file), kind.bytes);
    // Checks that each writer produced the intended format before any provider is exercised.
    ASSERT_EQ(velda::genai::image_mime(kind.bytes), kind.mime) << kind.file;
    for (const std::string provider : {"openai", "google", "ollama"}) {
      SCOPED_TRACE(kind.file + " to " + provider);
      auto chosen = velda::genai::make_provider(provider);
      // This queues the fake's reply for the next chat, so chats().back() is the request just
      // made.
      fake.push_text("seen");
      chosen->chat(
          {"m", "S", "U", velda::genai::load_images({path(kind.file)}, chosen->accepted_images())});
      auto chats = fake.chats();
      ASSERT_FALSE(chats.empty());
      auto [mime, bytes] = sent_image(provider, chats.back());
      // Kinds sent as they are must keep both their media type and every byte. All other kinds
      // must arrive as PNG showing first_frame's exact pixels.
      if (kind.sent_as_is.count(provider)) {
        EXPECT_EQ(mime, kind.mime);
        EXPECT_TRUE(bytes == kind.bytes) << "sent as the file is";
      } else {
        EXPECT_EQ(mime, "image/png");
        EXPECT_EQ(velda::genai::image_mime(bytes), "image/png");
        Picture shown = decode_png(bytes);
        EXPECT_EQ(shown.width, kind.first_frame.width);
        EXPECT_EQ(shown.height, kind.first_frame.height);
        EXPECT_TRUE(shown.rgba == kind.first_frame.rgba) << "the first frame's pixels";
      }
    }
  }
}

// A BMP given to a method's request reaches ollama converted. Since it is the only chat, it is
// chats().at(0), and its PNG must show colours() with full alpha.
TEST_F(ImageFormsTest, AConvertedImageTravelsWithAMethodsRequest) {
  write(path("sketch.bmp"), bmp_of(colours()));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  velda::genai::import_module("velda.genai.velda_standard")
      ->generative_solve(velda::genai::PromptInput::from_mapping("", {path("sketch.bmp")}),
                         path("gen.mod"), path("gen.dat"), options("ollama", "llava"));
  auto [mime, bytes] = sent_image("ollama", fake.chats().at(0));
  EXPECT_EQ(mime, "image/png");
  EXPECT_TRUE(decode_png(bytes).rgba == colours().rgba);
}

TEST_F(ImageFormsTest, FilesThatCannotBeSentFailNamingTheFileAndTheReason) {
  std::string bmp = bmp_of(colours());
  // 30 bytes end inside the BMP's headers, before any pixel data.
  write(path("cut.bmp"), bmp.substr(0, 30));
  // Writes whole.tif and keeps only its first 12 bytes.
  write(path("cut.tif"), tiff_of(colours(), path("whole.tif")).substr(0, 12));
  write(path("bad.webp"), std::string("RIFF\x10\0\0\0WEBPVP8 \x04\0\0\0\0\0\0\0", 24));
  write(path("bad.gif"), "GIF89a" + std::string(20, '\0'));
  // Six header bytes and 40 zero bytes make up a file whose kind is not supported, as opposed to
  // one that fails to decode.
  write(path("sketch.ico"), std::string("\0\0\x01\0\x01\0", 6) + std::string(40, '\0'));
  // A header that claims 100000 x 100000 pixels is refused before any pixel is decoded.
  std::string huge = bmp;
  // Offsets 18 and 22 are the width and height fields in a header laid out as bmp40 lays it out.
  for (int at : {18, 22}) {
    const uint32_t side = 100000;
    std::memcpy(&huge[at], &side, 4);
  }
  write(path("huge.bmp"), huge);
  struct Case {
    std::string file;
    std::string prefix;  // the message begins so; the decoder's own words follow
  };
  const Case cases[] = {
      {"cut.bmp", "cut.bmp cannot be decoded: "},
      {"cut.tif", "cut.tif cannot be decoded: "},
      {"bad.webp", "bad.webp cannot be decoded: "},
      {"bad.gif", "bad.gif cannot be decoded: "},
      {"huge.bmp", "huge.bmp cannot be decoded: the picture has 100000x100000 pixels"},
      {"sketch.ico", "sketch.ico is not a supported image"},
  };
  auto ollama = velda::genai::make_provider("ollama");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      velda::genai::load_images({path(c.file)}, ollama->accepted_images());
      ADD_FAILURE() << "no error";
    } catch (const ProviderError& e) {
      EXPECT_EQ(e.message().rfind(c.prefix, 0), 0u) << e.message();
      EXPECT_GT(e.message().size(), c.prefix.size() - 1) << "a reason follows";
    }
  }
  // The size limit holds for the file the user chose, before any decoding.
  write(path("big.bmp"), bmp);
  // This grows the file to (20 << 20) + 1 = 20971521 bytes, one past 20 MiB. The expected message
  // shows the refusal comes from the size, not from the zero bytes after the BMP.
  ASSERT_EQ(::truncate(path("big.bmp").c_str(), (20 << 20) + 1), 0);
  try {
    velda::genai::load_images({path("big.bmp")}, ollama->accepted_images());
    ADD_FAILURE() << "no error";
  } catch (const ProviderError& e) {
    EXPECT_EQ(e.message(), "big.bmp is larger than 20 MB");
  }
}

// Per these expectations, only a complete second frame makes a GIF animated.
TEST(GifFrames, CountsFramesWithoutDecoding) {
  EXPECT_FALSE(velda::genai::gif_is_animated(gif_of(false)));
  EXPECT_TRUE(velda::genai::gif_is_animated(gif_of(true)));
  EXPECT_FALSE(velda::genai::gif_is_animated("GIF89a"));
  // The animated GIF has a 19-byte header followed by the 15-byte red frame, so 30 bytes end
  // inside its first frame.
  EXPECT_FALSE(velda::genai::gif_is_animated(gif_of(true).substr(0, 30))) << "cut short";
}

TEST(OllamaHost, ReadsTheVariableAsOllamasClientDoes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "http://127.0.0.1:11434"},
      {"localhost", "http://localhost:11434"},
      {"127.0.0.1", "http://127.0.0.1:11434"},
      {"myhost", "http://myhost:11434"},
      {"myhost:8080", "http://myhost:8080"},
      {"myhost/", "http://myhost:11434"},
      {"  \"myhost:1234\"  ", "http://myhost:1234"},
      {"0.0.0.0", "http://0.0.0.0:11434"},
      {":9000", "http://127.0.0.1:9000"},
      {"http://myhost", "http://myhost:80"},
      {"https://myhost", "https://myhost:443"},
      {"http://myhost:11434/", "http://myhost:11434"},
      {"https://myhost:8443/ollama/", "https://myhost:8443/ollama"},
      {"::1", "http://[::1]:11434"},
      {"[::1]", "http://[::1]:11434"},
      {"[::1]:9999", "http://[::1]:9999"},
      {"http://[fe80::0:1]/", "http://[fe80::1]:80"},
      {"https://[2001:db8::1]:8443", "https://[2001:db8::1]:8443"},
      {"myhost:notaport", "http://myhost:11434"},
      {"myhost:70000", "http://myhost:11434"},
      {"myhost:", "http://myhost:11434"},
  };
  for (const auto& [value, url] : cases)
    EXPECT_EQ(velda::genai::ollama_base_url(value), url) << "OLLAMA_HOST=" << value;
}

// The port is the text after the last ':' of the fake's URL. The trailing slash must be stripped,
// or the request path would not be "/api/chat".
TEST_F(ImageFormsTest, OllamaRequestsGoToTheHostsDefaultPort) {
  // The fake listens on 127.0.0.1:<port>; OLLAMA_HOST without a scheme reaches it.
  std::string port = fake.url().substr(fake.url().rfind(':') + 1);
  ::setenv("OLLAMA_HOST", ("127.0.0.1:" + port + "/").c_str(), 1);
  fake.push_text("hello");
  EXPECT_EQ(velda::genai::make_provider("ollama")->chat({"m", "S", "U", {}}), "hello");
  EXPECT_EQ(fake.chats().at(0).path, "/api/chat");
}
