// Recognising an offered image kind by its first bytes.
#include "velda/genai/images.hpp"

namespace velda::genai {

std::string image_mime(std::string_view head) {
  auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xff\xd8\xff")) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (head.size() >= 12 && starts("RIFF") && head.substr(8, 4) == "WEBP") return "image/webp";
  if (starts("BM")) return "image/bmp";
  // Little- and big-endian TIFF, and BigTIFF.
  if (starts({"II*\0", 4}) || starts({"MM\0*", 4}) || starts({"II+\0", 4}) || starts({"MM\0+", 4}))
    return "image/tiff";
  return "";
}

}  // namespace velda::genai
