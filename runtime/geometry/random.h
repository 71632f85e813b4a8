#pragma once
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// The programs' random numbers: a 32-bit linear congruential seed, 0 at
// program start, that Randomize sets from the DOS time of day.
class RandomGenerator {
 public:
  explicit RandomGenerator(Machine& pc) : pc_(pc) {}

  // Seed := the time of day as INT 21h AH=2Ch gives it, CX in the high word
  // (hours, minutes), DX in the low word (seconds, hundredths).
  void Randomize();
  // Uniform in 0..range - 1 (0 for a range of 0).
  uint16_t Random(uint16_t range);

  uint32_t seed = 0;

 private:
  Machine& pc_;
};

}  // namespace kalvero::runtime
