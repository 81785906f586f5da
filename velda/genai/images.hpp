#pragma once
// Images attached to a prompt: read, recognised by their first bytes, bounded, and
// base64-encoded for the providers.
#include <string>
#include <string_view>
#include <vector>

namespace velda::genai {

inline constexpr size_t kMaxImageBytes = 20u << 20;

struct ImagePart {
  std::string name;    // the file's base name, for messages
  std::string mime;    // image/png, image/jpeg, image/webp or image/gif
  std::string base64;  // the file's bytes
  size_t bytes = 0;
};

// The media type of an image by its magic bytes; empty when it is none of the four sent.
std::string image_mime(std::string_view head);

// Reads each file. Throws ProviderError: "<name> is not a supported image", "<name> is
// larger than 20 MB", "<name> cannot be read: <reason>".
std::vector<ImagePart> load_images(const std::vector<std::string>& paths);

std::string base64_encode(std::string_view bytes);

}  // namespace velda::genai
