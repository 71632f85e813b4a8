#pragma once
#include <cstdint>

#include "platform/ports.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// The VGA DAC through its ports, one entry at a time, interrupts left as they are.
namespace dac {
constexpr uint16_t kReadIndex = ports::kDacReadIndex;
constexpr uint16_t kWriteIndex = ports::kDacWriteIndex;
constexpr uint16_t kData = ports::kDacData;

struct Colour {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

void WriteEntry(Machine& pc, uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
Colour ReadEntry(Machine& pc, uint8_t index);
}  // namespace dac

}  // namespace kalvero::runtime
