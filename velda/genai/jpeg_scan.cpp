// Counting the blocks a JPEG scan's entropy-coded data gives: the bits are read as a
// decoder reads them (stuffed zero bytes dropped, restart markers between intervals), and each
// Huffman code is matched bit by bit, so nothing past the last code a block needs is read.
#include "velda/genai/jpeg_scan.hpp"

#include <algorithm>

namespace velda::genai::jpeg {
namespace {

bool is_restart(uint8_t marker) {
  return marker >= 0xD0 && marker <= 0xD7;
}

// The bits of entropy-coded data, most significant first. The data ends at the end of the
// file or at a marker; a lone 0xFF at the very end is a marker's first byte.
class Bits {
 public:
  explicit Bits(std::string_view data) : data_(data) {}

  // The next `count` bits (at most 16) as a number, or -1 past the end.
  int take(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      if (held_ == 0 && !load()) return -1;
      --held_;
      value = value << 1 | ((byte_ >> held_) & 1);
    }
    return value;
  }

  // At a restart: the bits left in the byte are padding, then the restart marker follows
  // (with any fill bytes before it). A decoder resynchronises where the marker is missing.
  void restart() {
    held_ = 0;
    size_t at = at_;
    while (at + 1 < data_.size() && byte(at) == 0xFF && byte(at + 1) == 0xFF) ++at;
    if (at + 1 < data_.size() && byte(at) == 0xFF && is_restart(byte(at + 1))) at_ = at + 2;
  }

 private:
  uint8_t byte(size_t at) const { return static_cast<uint8_t>(data_[at]); }
  bool load() {
    if (at_ >= data_.size()) return false;
    byte_ = byte(at_);
    if (byte_ == 0xFF) {
      if (at_ + 1 >= data_.size() || byte(at_ + 1) != 0x00) return false;
      ++at_;  // the stuffed zero
    }
    ++at_;
    held_ = 8;
    return true;
  }

  std::string_view data_;
  size_t at_ = 0;
  uint8_t byte_ = 0;
  int held_ = 0;
};

// A Huffman table laid out for matching codes one bit at a time.
class Codes {
 public:
  explicit Codes(const HuffmanTable& table) : table_(table) {
    int code = 0;
    size_t first = 0;
    for (int length = 1; length <= 16; ++length) {
      first_symbol_[length] = first;
      first_code_[length] = code;
      code += table.counts[length];
      first += table.counts[length];
      last_code_[length] = table.counts[length] ? code - 1 : -1;
      code <<= 1;
    }
  }

  // The next symbol, or -1 past the end of the data or for a code the table lacks.
  int next(Bits& bits) const {
    int code = 0;
    for (int length = 1; length <= 16; ++length) {
      const int bit = bits.take(1);
      if (bit < 0) return -1;
      code = code << 1 | bit;
      if (code <= last_code_[length]) {
        const size_t at = first_symbol_[length] + size_t(code - first_code_[length]);
        return at < table_.symbols.size() ? table_.symbols[at] : -1;
      }
    }
    return -1;
  }

 private:
  const HuffmanTable& table_;
  std::array<int, 17> first_code_{}, last_code_{};
  std::array<size_t, 17> first_symbol_{};
};

unsigned long long ceil_div(unsigned long long a, unsigned long long b) {
  return (a + b - 1) / b;
}

// One block's coefficients ss..se of a sequential scan or a first AC pass, each a run/size
// symbol and its extra bits. `end_of_bands` counts the blocks after this one that a first AC
// pass leaves empty. False when the data ends first.
bool read_ac(Bits& bits, const Codes& ac, unsigned ss, unsigned se, bool progressive,
             unsigned long long& end_of_bands) {
  for (unsigned k = ss; k <= se;) {
    const int symbol = ac.next(bits);
    if (symbol < 0) return false;
    const unsigned run = unsigned(symbol) >> 4, size = unsigned(symbol) & 15;
    if (size != 0) {
      if (bits.take(int(size)) < 0) return false;
      k += run + 1;
    } else if (run == 15) {
      k += 16;
    } else {
      if (progressive) {
        const int extra = run ? bits.take(int(run)) : 0;
        if (extra < 0) return false;
        end_of_bands = (1ull << run) + unsigned(extra) - 1;
      }
      return true;
    }
  }
  return true;
}

// A DC difference: its size symbol, then that many bits.
bool read_dc(Bits& bits, const Codes& dc) {
  const int size = dc.next(bits);
  return size >= 0 && size <= 16 && bits.take(size) >= 0;
}

}  // namespace

bool scan_gives_every_block(std::string_view data, const Frame& frame, const Scan& scan,
                            const Tables& tables) {
  if (scan.components.empty() || frame.width == 0 || frame.height == 0) return false;
  unsigned h_max = 1, v_max = 1;
  for (const FrameComponent& c : frame.components) {
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return false;
    h_max = std::max(h_max, c.h);
    v_max = std::max(v_max, c.v);
  }
  const bool dc_pass = scan.ss == 0;
  const bool first_pass = scan.ah == 0;
  const bool sequential = !frame.progressive;
  // The tables each component reads, and the blocks each MCU holds of it.
  std::vector<Codes> dc_codes, ac_codes;
  std::vector<unsigned> blocks_per_mcu;
  dc_codes.reserve(scan.components.size());
  ac_codes.reserve(scan.components.size());
  for (const ScanComponent& sc : scan.components) {
    if (sc.index >= frame.components.size() || sc.dc_table > 3 || sc.ac_table > 3) return false;
    const HuffmanTable& dc = tables.dc[sc.dc_table];
    const HuffmanTable& ac = tables.ac[sc.ac_table];
    const bool needs_dc = dc_pass && first_pass, needs_ac = sequential || !dc_pass;
    if ((needs_dc && !dc.defined) || (needs_ac && !ac.defined)) return false;
    dc_codes.emplace_back(dc);
    ac_codes.emplace_back(ac);
    const FrameComponent& c = frame.components[sc.index];
    blocks_per_mcu.push_back(scan.components.size() > 1 ? c.h * c.v : 1);
  }
  // An interleaved scan covers the picture in MCUs of the largest sampling; a scan of one
  // component covers that component's own blocks, one to an MCU.
  unsigned long long mcus;
  if (scan.components.size() > 1) {
    mcus = ceil_div(frame.width, 8ull * h_max) * ceil_div(frame.height, 8ull * v_max);
  } else {
    const FrameComponent& c = frame.components[scan.components[0].index];
    mcus = ceil_div(ceil_div(frame.width * c.h, h_max), 8) *
           ceil_div(ceil_div(frame.height * c.v, v_max), 8);
  }

  Bits bits(data);
  const unsigned long long interval = tables.restart_interval;
  unsigned long long done = 0, since_restart = 0, end_of_bands = 0;
  while (done < mcus) {
    if (interval && since_restart == interval) {
      bits.restart();
      since_restart = 0;
      end_of_bands = 0;
    }
    if (end_of_bands > 0) {
      // Empty blocks of a first AC pass: no bits, up to the run's end or the next restart.
      unsigned long long skip = std::min(end_of_bands, mcus - done);
      if (interval) skip = std::min(skip, interval - since_restart);
      end_of_bands -= skip;
      done += skip;
      since_restart += skip;
      continue;
    }
    for (size_t i = 0; i < scan.components.size(); ++i) {
      for (unsigned block = 0; block < blocks_per_mcu[i]; ++block) {
        bool read;
        if (sequential)
          read =
              read_dc(bits, dc_codes[i]) && read_ac(bits, ac_codes[i], 1, 63, false, end_of_bands);
        else if (dc_pass)
          read = first_pass ? read_dc(bits, dc_codes[i]) : bits.take(1) >= 0;
        else
          read = read_ac(bits, ac_codes[i], scan.ss, scan.se, true, end_of_bands);
        if (!read) return false;
      }
    }
    ++done;
    ++since_restart;
  }
  return true;
}

}  // namespace velda::genai::jpeg
