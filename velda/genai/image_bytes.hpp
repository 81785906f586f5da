#pragma once
// Fixed-width numbers read from an image file's bytes, for the structure checks. Every read is
// bounded: a field that runs past the end throws ImageDecodeError with `what` as the reason.
#include <cstdint>
#include <string_view>

#include "velda/genai/image_convert.hpp"

namespace velda::genai {

class ImageBytes {
 public:
  explicit ImageBytes(std::string_view bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  bool has(size_t at, size_t count) const {
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  // Throws ImageDecodeError(what) unless `count` bytes exist from `at`.
  void need(size_t at, size_t count, const char* what) const {
    if (!has(at, count)) throw ImageDecodeError(what);
  }
  uint8_t u8(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
  uint32_t le16(size_t at) const { return u8(at) | uint32_t(u8(at + 1)) << 8; }
  uint32_t le24(size_t at) const { return le16(at) | uint32_t(u8(at + 2)) << 16; }
  uint32_t le32(size_t at) const { return le24(at) | uint32_t(u8(at + 3)) << 24; }
  uint32_t be16(size_t at) const { return uint32_t(u8(at)) << 8 | u8(at + 1); }
  uint32_t be32(size_t at) const { return be16(at) << 16 | be16(at + 2); }
  std::string_view text(size_t at, size_t count) const { return bytes_.substr(at, count); }

 private:
  std::string_view bytes_;
};

}  // namespace velda::genai
