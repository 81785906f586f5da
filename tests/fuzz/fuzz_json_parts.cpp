// Reads arbitrary text with the JSON reader, parts made so small that small texts take the
// path of a large document (members read on threads), and reads it whole: both must give the
// same verdict and the same value, and a fault of the text must be a parse error. The value
// read is then written back by the fast writer, which must give the library's own text. The
// one-pass checker behind the session file's lazy reading must give the same verdict too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/json_scan.hpp"
#include "base/json_write.hpp"

namespace {

// The value with every number's kind kept (1 and 1.0 are equal Json values), or nothing.
std::optional<std::string> read(std::string_view text, const base::JsonParts* parts) {
  try {
    base::Json value = parts ? base::parse_json(text, *parts) : base::parse_json_whole(text);
    for (int indent : {-1, 2})
      if (base::dump_json(value, indent) !=
          value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace))
        std::abort();
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::parse_error&) {
    return std::nullopt;
  }
}

}  // namespace

// The first byte sets the part size (1 to 64 bytes) and whether the parts are read on one
// thread or two; the rest is the text. Starting threads for every small text would leave
// little time for reading it, so half the inputs read their parts on this thread alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  base::JsonParts parts{0, std::size_t{1} + data[0] % 64, std::size_t{1} + (data[0] >> 6) % 2};
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::optional<std::string> whole = read(text, nullptr);
  std::optional<std::string> in_parts = read(text, &parts);
  if (whole != in_parts) std::abort();
  bool scanned = true;
  try {
    base::scan_json(text, [](std::string_view) { return true; });
  } catch (const nlohmann::json::parse_error&) {
    scanned = false;
  }
  if (scanned != whole.has_value()) std::abort();
  return 0;
}
