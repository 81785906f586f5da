#pragma once
// The random numbers of the test models: splitmix64, the same numbers from a seed on every
// machine and library.
#include <cstdint>
#include <vector>

namespace core_test {

class Draw {
 public:
  Draw(std::uint64_t seed, int max_exponent)
      : max_exponent(max_exponent), state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from lo to hi, both included.
  int between(int lo, int hi) { return lo + static_cast<int>(next() % (hi - lo + 1)); }
  // True with probability `percent` / 100.
  bool chance(int percent) { return between(0, 99) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[next() % from.size()];
  }
  const int max_exponent;  // of the big numbers

 private:
  std::uint64_t state_;
};

}  // namespace core_test
