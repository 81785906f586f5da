#pragma once
// Images attached to a prompt: read, recognised by their first bytes, bounded, and put in a
// form the chosen provider documents (as they are, or converted to PNG), base64-encoded.
#include <string>
#include <string_view>
#include <vector>

namespace velda::genai {

inline constexpr size_t kMaxImageBytes = 20u << 20;

// The image forms a provider documents for its requests; any other image goes as PNG.
struct AcceptedImages {
  std::vector<std::string> mimes;  // media types sent as they are
  bool animated_gif = false;       // whether a GIF of several frames may go as it is
  bool takes(const std::string& mime, bool animated) const;
};

struct ImagePart {
  std::string name;    // the file's base name, for messages
  std::string mime;    // the media type sent: the file's own, or image/png when converted
  std::string base64;  // the bytes sent
  size_t bytes = 0;    // how many bytes are sent
};

// The media type of an image of an offered kind by its magic bytes (image/png, image/jpeg,
// image/gif, image/webp, image/bmp or image/tiff); empty when it is none of them.
std::string image_mime(std::string_view head);

// Reads each file, checks it (see image_checks.hpp) and makes it fit `accepted`. Throws
// ProviderError: "<name> is not a supported image", "<name> is larger than 20 MB", "<name> cannot
// be read: <reason>", "<name> cannot be decoded: <reason>", "<name> is larger than 20 MB as PNG".
std::vector<ImagePart> load_images(const std::vector<std::string>& paths,
                                   const AcceptedImages& accepted);

std::string base64_encode(std::string_view bytes);

}  // namespace velda::genai
