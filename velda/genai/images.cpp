/*
 * Loads each attached path into an ImagePart. Its size is bounded by stat before reading, and
 * image_mime names its kind from the bytes. AcceptedImages::takes then decides whether it goes as
 * it is, after check_image, or through convert_to_png. Any failure throws ProviderError naming the
 * file by its base name, so one bad file stops the whole list.
 */
#include "velda/genai/images.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/error.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "velda/genai/image_checks.hpp"
#include "velda/genai/image_convert.hpp"
#include "velda/genai/provider_error.hpp"

namespace velda::genai {

// A type missing from mimes is never taken; a listed one is taken unless the image is animated and
// animated_gif is off.
bool AcceptedImages::takes(const std::string& mime, bool animated) const {
  for (const auto& m : mimes)
    if (m == mime) return !animated || animated_gif;
  return false;
}

std::vector<ImagePart> load_images(const std::vector<std::string>& paths,
                                   const AcceptedImages& accepted) {
  std::vector<ImagePart> parts;
  for (const auto& path : paths) {
    ImagePart part;
    part.name = base::basename(path);
    struct stat st {};
    // Bounding the size from stat refuses a huge file without reading it; S_ISREG also refuses
    // directories and devices.
    if (::stat(path.c_str(), &st) != 0)
      throw ProviderError(part.name + " cannot be read: " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw ProviderError(part.name + " is not a supported image");
    if (static_cast<unsigned long long>(st.st_size) > kMaxImageBytes)
      throw ProviderError(part.name + " is larger than 20 MB");
    std::string bytes;
    try {
      bytes = base::read_file(path);
    } catch (const base::Error& e) {
      throw ProviderError(part.name + " cannot be read: " + e.message());
    }
    // Checked again on the bytes read, since the file may have grown after stat.
    if (bytes.size() > kMaxImageBytes) throw ProviderError(part.name + " is larger than 20 MB");
    part.mime = image_mime(bytes);
    if (part.mime.empty()) throw ProviderError(part.name + " is not a supported image");
    // Only GIFs are walked for frames; every other kind counts as still.
    const bool animated = part.mime == "image/gif" && gif_is_animated(bytes);
    const bool as_is = accepted.takes(part.mime, animated);
    try {
      // A file sent as it is gets the same checks as one converted, but no pixel limit.
      if (as_is)
        check_image(bytes, part.mime, kAnyPixels);
      else
        bytes = convert_to_png(bytes, part.mime);
    } catch (const ImageDecodeError& e) {
      throw ProviderError(part.name + " cannot be decoded: " + e.what());
    }
    // A converted file is bounded again, as PNG may be larger than its source, and is labelled
    // image/png.
    if (!as_is) {
      if (bytes.size() > kMaxImageBytes)
        throw ProviderError(part.name + " is larger than 20 MB as PNG");
      part.mime = "image/png";
    }
    part.bytes = bytes.size();
    part.base64 = base64_encode(bytes);
    parts.push_back(std::move(part));
  }
  return parts;
}

std::string base64_encode(std::string_view bytes) {
  static const char* const kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes give four characters, a partial group padded to four: 5 bytes reserve (5 + 2) / 3
  // * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes remain: one gives two characters and "==", two give three and "=". "M"
  // becomes "TQ==", "Ma" becomes "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace velda::genai
