#pragma once
// The entropy-coded data of a JPEG scan, read as a decoder reads it but without decoding any
// coefficient, to count the blocks it gives. Some tools write a JPEG without its end marker,
// and a download cut at the very end loses it too; decoders show such a file whole when its
// last scan gives all its blocks, and a file cut inside that scan is missing picture data.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velda::genai::jpeg {

// A Huffman table as a DHT segment gives it.
struct HuffmanTable {
  bool defined = false;
  std::array<uint8_t, 17> counts{};  // how many codes have each length, 1 to 16
  std::vector<uint8_t> symbols;      // in code order
};

// The tables and the restart interval in force where a scan begins.
struct Tables {
  std::array<HuffmanTable, 4> dc, ac;
  unsigned restart_interval = 0;  // MCUs between restart markers, 0 for none
};

struct FrameComponent {
  unsigned id = 0;
  unsigned h = 1, v = 1;  // sampling factors
};

// A frame of Huffman-coded DCT scans (SOF0, SOF1 or SOF2).
struct Frame {
  unsigned width = 0, height = 0;
  bool progressive = false;
  std::vector<FrameComponent> components;
};

struct ScanComponent {
  size_t index = 0;  // into Frame::components
  unsigned dc_table = 0, ac_table = 0;
};

// An SOS header: the components, the band of coefficients ss..se, and the successive
// approximation bits ah and al.
struct Scan {
  std::vector<ScanComponent> components;
  unsigned ss = 0, se = 63, ah = 0, al = 0;
  bool refines_ac() const { return ss > 0 && ah > 0; }
};

// Whether `data`, a scan's entropy-coded data running to the end of the file, gives every
// block of the scan. A progressive AC refinement scan cannot be read without the coefficients
// of the scans before it: it is not asked about. False where a table the scan uses is not
// defined or the frame's sampling cannot be laid out. The work is bounded by the bits of
// `data`: every block read takes at least one, and runs of empty blocks are passed at once.
bool scan_gives_every_block(std::string_view data, const Frame& frame, const Scan& scan,
                            const Tables& tables);

}  // namespace velda::genai::jpeg
