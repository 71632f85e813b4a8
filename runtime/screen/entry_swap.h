#pragma once
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// Exchanges two DAC entries.
class EntrySwap {
 public:
  explicit EntrySwap(Machine& pc) : pc_(pc) {}
  // Reads both, then writes b's colour into a and a's into b (a first).
  void SwapDacEntries(uint8_t a, uint8_t b);

 private:
  Machine& pc_;
};

}  // namespace kalvero::runtime
