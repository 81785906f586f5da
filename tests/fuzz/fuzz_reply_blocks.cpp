// Feeds arbitrary text, as a provider's reply, to the extraction of its code blocks: any
// failure (a thrown exception, a sanitizer report) is a fault. Only the public call is used,
// so the target holds whatever rules the extraction follows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "velda/genai/reply_blocks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string reply(reinterpret_cast<const char*>(data), size);
  velda::genai::extract_blocks(reply);
  return 0;
}
